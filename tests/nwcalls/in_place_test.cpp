// A change rewrites only the changed hashes in the description's own text:
// what the user wrote (comments, order, layout, odd names and keys) stays
// byte for byte, and the file still starts the library afterwards.
#include <string>

#include <toml++/toml.h>

#include "in_place.h"
#include "network_fixture.h"
#include "text_search.h"

namespace {

using kelvora_test::replaced;
using kelvora_test::replaced_all;

using nwtest::NetworkTest;

// The stored hash of GUEST on the first server, as parsed.
std::string stored_hash(const std::string& text, std::size_t user = 0) {
    toml::table document = toml::parse(text);
    return document["servers"][0]["users"][user]["hash"].value_or(std::string());
}

// Comments everywhere, keys in the user's own order, odd spacing, a hash
// written as a literal string, CRLF line ends on the user's lines.
const char* const kCommented =
    "# My network; kept as I wrote it.\n"
    "[workstation]   # the workstation\n"
    "attachments = [ { server = \"FS1\" } ,  # home first\n"
    "]\n"
    "login =   \"GUEST\"\n"
    "home = \"FS1\"\n"
    "\n"
    "[[servers]]\r\n"
    "bindery = [ \"FS1\" ]\r\n"
    "name = \"FS1\"   # the only one\r\n"
    "\r\n"
    "[[servers.users]]\r\n"
    "unique = true\r\n"
    "hash = '@DEMO@'   # changed by the program\r\n"
    "history = 3\r\n"
    "name = \"GUEST\"\r\n"
    "# the end\r\n";

TEST_F(NetworkTest, CommentsOrderAndLayoutSurviveAChange) {
    ASSERT_EQ(start(kCommented), NWE_OK);
    std::string before = kelvora_test::read_text(m_config);
    const std::string& demo = nwtest::hash_of("DEMO");
    ASSERT_EQ(change("FS1", "GUEST", "DEMO", "FIRST"), NWE_OK);
    std::string after = kelvora_test::read_text(m_config);
    std::string first = stored_hash(after);
    std::string expected =
        replaced(before, "'" + demo + "'   # changed by the program\r\n",
                 "\"" + first + "\"   # changed by the program\r\nprevious = [\"" + demo + "\"]\r\n");
    EXPECT_EQ(after, expected) << "only the hash and the earlier hashes changed";

    ASSERT_EQ(change("FS1", "GUEST", "FIRST", "SECOND"), NWE_OK);
    std::string again = kelvora_test::read_text(m_config);
    std::string second = stored_hash(again);
    EXPECT_EQ(again, replaced(replaced(after, "\"" + first + "\"", "\"" + second + "\""), "[\"" + demo + "\"]",
                              "[\"" + first + "\", \"" + demo + "\"]"));
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK);
    EXPECT_EQ(change("FS1", "GUEST", "SECOND", "FIRST"), 0xD7) << "the earlier hashes hold";
}

// A previous array the user wrote over several lines, with a comment
// inside: a change replaces its values where they stand and adds the new
// one on a line of its own, indented alike; the comment and the lines stay.
// Where the elements do not stand a line each, the new one goes after the
// last on its line; where none is kept, the array is left empty.
TEST_F(NetworkTest, MultiLinePreviousArrayKeepsItsLinesAndComments) {
    struct Case {
        const char* what;
        int history;
        const char* array;      // PREV stands for the earlier hash
        const char* expected;   // CUR for the hash replaced, PREV as above
    };
    const Case cases[] = {
        {"a trailing comma", 3, "[\n  \"PREV\",   # from March\n]",
         "[\n  \"CUR\",   # from March\n  \"PREV\",\n]"},
        {"no trailing comma", 3, "[\n    \"PREV\"  # from March\n]",
         "[\n    \"CUR\",  # from March\n    \"PREV\"\n]"},
        {"nothing kept, a trailing comma", 0, "[\"PREV\",]", "[]"},
        {"the first element on the bracket's line", 3, "[\"PREV\",\n  \"PREV\"\n]",
         "[\"CUR\",\n  \"PREV\", \"PREV\"\n]"},
        {"the bracket on the last element's line", 3, "[\n  \"PREV\", \"PREV\"]",
         "[\n  \"CUR\", \"PREV\", \"PREV\"]"},
    };
    const std::string& demo = nwtest::hash_of("DEMO");
    const std::string& earlier = nwtest::hash_of("EARLIER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string array = replaced_all(c.array, "PREV", earlier);
        const std::string text =
            std::string(nwtest::kOneServer)
                .replace(std::string(nwtest::kOneServer).find("users = ["), 999,
                         "\n[[servers.users]]\nname = \"GUEST\"\nhash = \"@DEMO@\"\n"
                         "unique = true\nhistory = " +
                             std::to_string(c.history) + "\nprevious = " + array + "\n# the end\n");
        ASSERT_EQ(start(text), NWE_OK);
        const std::string before = kelvora_test::read_text(m_config);
        ASSERT_EQ(change("FS1", "GUEST", "DEMO", "FIRST"), NWE_OK);
        const std::string after = kelvora_test::read_text(m_config);
        const std::string now = stored_hash(after);
        const std::string expected = replaced(replaced(before, "\"" + demo + "\"", "\"" + now + "\""), array,
                                              replaced_all(replaced(c.expected, "CUR", demo), "PREV", earlier));
        EXPECT_EQ(after, expected);
    }
}

// What the fuzzer found the old writer to break, each written into a
// description: either the reader refuses it, or a change leaves every byte
// but the hash as it was and the library starts from the file again.
struct Reproducer {
    const char* name;
    const char* server;    // TOML for the server's name (a key and a value)
    const char* user;      // TOML for the user's table; HASH is the hash
    const char* refused;   // part of the reason on standard error; null: survives
};

const Reproducer kReproducers[] = {
    {"LineBreakAndTripleQuote", "name = \"FS1\"\nbindery = [\"FS1\", \"A\\n'''\"]",
     "{ name = \"GUEST\", hash = \"HASH\" }", "control"},
    {"StartsWithLineBreak", "name = \"FS1\"\nbindery = [\"FS1\", \"\"\"\n\nB\"\"\"]",
     "{ name = \"GUEST\", hash = \"HASH\" }", "control"},
    {"KeyWithQuote", "name = \"FS1\"\n\"it's\" = 1", "{ name = \"GUEST\", hash = \"HASH\" }", "unknown key"},
    {"KeyWithTab", "name = \"FS1\"\n\"a\tb\" = 1", "{ name = \"GUEST\", hash = \"HASH\" }", "unknown key"},
    {"KeyWithLineBreak", "name = \"FS1\"\n\"a\\nb\" = 1", "{ name = \"GUEST\", hash = \"HASH\" }", "unknown key"},
    {"NameWithBar", "name = \"FS1\"\nbindery = [\"FS1\", \"S1|X|Y\"]", "{ name = \"GUEST\", hash = \"HASH\" }",
     "|"},
    {"UserWithBar", "name = \"FS1\"",
     "{ name = \"GUEST\", hash = \"HASH\" }, { name = \"GU|EST\", hash = \"HASH\" }", "|"},
    {"TripleQuotesInAName", "name = \"FS1\"\n'bindery' = [\"FS1\", \"A'''B\", '\"\"\"C', \"'\"]",
     "{ name = \"GUEST\", hash = \"HASH\" }", nullptr},
    {"QuotedKeys", "\"name\" = 'FS1'", "{ 'name' = \"GUEST\", \"hash\" = 'HASH' }", nullptr},
    {"MultiLineStrings", "name = \"\"\"FS1\"\"\"", "{ name = '''GUEST''', hash = \"\"\"HASH\"\"\" }", nullptr},
    {"EscapesInAName", "name = \"FS1\"\nbindery = [\"FS1\", \"Q\\\"\\\\\\u00e9 # [x]\"]",
     "{ name = \"GUEST\", hash = \"HASH\" }", nullptr},
};

class ReproducerTest : public NetworkTest, public ::testing::WithParamInterface<Reproducer> {};

void PrintTo(const Reproducer& r, std::ostream* os) {
    *os << r.name;
}

std::string reproducer_text(const Reproducer& r, const std::string& hash) {
    return "[workstation]\nhome = \"FS1\"\nlogin = \"GUEST\"\nattachments = [{ server = \"FS1\" }]\n\n"
           "[[servers]]\n" +
           std::string(r.server) + "\nusers = [" + replaced(replaced(r.user, "HASH", hash), "HASH", hash) + "]\n";
}

// The text with the hash's value (whatever its quotes) written as a basic
// string holding hash.
std::string with_hash_value(std::string text, const std::string& old_hash, const std::string& hash) {
    std::size_t open = text.find(old_hash), close = open + old_hash.size();
    auto is_quote = [&](std::size_t i) { return text[i] == '"' || text[i] == '\''; };
    while (open > 0 && is_quote(open - 1))
        --open;
    while (close < text.size() && is_quote(close))
        ++close;
    return text.replace(open, close - open, "\"" + hash + "\"");
}

TEST_P(ReproducerTest, IsRefusedOrSurvivesByteForByte) {
    const Reproducer& r = GetParam();
    const std::string& demo = nwtest::hash_of("DEMO");
    std::string text = reproducer_text(r, demo);
    ::testing::internal::CaptureStderr();
    NWCCODE started = start(text);
    std::string said = ::testing::internal::GetCapturedStderr();
    if (r.refused != nullptr) {
        EXPECT_EQ(started, NWE_REQUESTER_FAILURE);
        EXPECT_NE(said.find(r.refused), std::string::npos) << said;
        return;
    }
    ASSERT_EQ(started, NWE_OK) << said;
    ASSERT_EQ(NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, "DEMO", "NEW"), NWE_OK);
    std::string after = kelvora_test::read_text(m_config);
    EXPECT_EQ(after, with_hash_value(text, demo, stored_hash(after))) << "every byte but the hash as it was";
    ASSERT_EQ(NWCALLSINIT(nullptr, nullptr), NWE_OK) << "the library starts from the changed file";
    EXPECT_EQ(NWCHANGEOBJECTPASSWORD(1, "GUEST", OT_USER, "NEW", "NEWER"), NWE_OK);
}

INSTANTIATE_TEST_SUITE_P(Fuzzed, ReproducerTest, ::testing::ValuesIn(kReproducers),
                         [](const auto& info) { return std::string(info.param.name); });

// The edit is checked by parsing its result: positions that do not belong
// to the text make no text at all.
TEST(InPlaceEdit, PositionsOfAnotherTextMakeNothing) {
    std::string text = "[[servers]]\nname = \"FS1\"\nusers = [{ name = \"GUEST\", hash = \"$y$old\" }]\n";
    toml::table document = toml::parse(text);
    nwcalls::BinderyUser user;
    user.name = "GUEST";
    user.hash = "$y$new";
    std::string out, error;
    toml::table out_document;
    ASSERT_TRUE(nwcalls::edit_user_hashes(text, document, "FS1", user, out, out_document, error)) << error;
    EXPECT_EQ(out, replaced(text, "$y$old", "$y$new"));
    EXPECT_FALSE(nwcalls::edit_user_hashes("# shifted\n" + text, document, "FS1", user, out, out_document, error));
    EXPECT_NE(error, "");
}

}   // namespace
