// Conversion, escaping and name patterns of the directory transport.
#include <gtest/gtest.h>

#include "ldap_text.h"

namespace {

using namespace nwcalls::ldap;

TEST(LdapText, Latin1RoundTripsThroughUtf8) {
    // The loop starts at 1, so NUL is not among the bytes tried here. The counter is an int
    // because the bound of 256 lies outside what an unsigned char can hold.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    std::string utf8, back;
    latin1_to_utf8(all, utf8);
    ASSERT_TRUE(utf8_to_latin1(utf8, back));
    EXPECT_EQ(back, all);
    std::string e_acute;
    latin1_to_utf8("\xC9", e_acute);
    // 0xC9 splits into 0xC0 | (0xC9 >> 6) = 0xC3 and 0x80 | (0xC9 & 0x3F) = 0x89.
    EXPECT_EQ(e_acute, "\xC3\x89");
}

TEST(LdapText, Utf8BeyondLatin1OrMalformedIsRefused) {
    // After the euro sign come a lead byte with nothing after it, a lead byte followed by a plain
    // letter, and a continuation byte with no lead. The last is well-formed but decodes to U+0141,
    // past the 0xFF limit.
    const char* cases[] = {"\xE2\x82\xAC" /* euro sign */, "\xC3", "\xC3\x41", "\x80", "\xC5\x81"};
    for (const char* text : cases) {
        std::string out;
        EXPECT_FALSE(utf8_to_latin1(text, out)) << "accepted \"" << text << "\" as " << out;
    }
}

TEST(LdapText, DnValueEscapingLeavesOneValue) {
    struct Case {
        std::string in, out;
    };
    // A space is escaped only at either end and a hash only in front. The NUL case gives its
    // length, since the literal would otherwise end at the NUL.
    const Case cases[] = {
        {"ALICE", "ALICE"},
        {"ALICE,OU=ADMINS", "ALICE\\2COU\\3DADMINS"},
        {"A+UID=B", "A\\2BUID\\3DB"},
        {"ALIC\\45", "ALIC\\5C45"},
        {"\"Q\";<>", "\\22Q\\22\\3B\\3C\\3E"},
        {" LEAD", "\\20LEAD"},
        {"TRAIL ", "TRAIL\\20"},
        {"MID DLE", "MID DLE"},
        {"#HASH", "\\23HASH"},
        {"A#B", "A#B"},
        {std::string("N\0UL", 4), "N\\00UL"},
        {"\xC3\x89T\xC3\x89", "\xC3\x89T\xC3\x89"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escape_dn_value(c.in), c.out) << "for \"" << c.in << "\"";
}

TEST(LdapText, FilterValueEscapingRemovesMeaning) {
    EXPECT_EQ(escape_filter_value("A)(UID=B"), "A\\29\\28UID=B");
    EXPECT_EQ(escape_filter_value("ALIC\\45"), "ALIC\\5c45");
    // Filter escapes use lower-case hex digits, unlike the DN ones.
    EXPECT_EQ(escape_filter_value(std::string("*()\\\0X", 6)), "\\2a\\28\\29\\5c\\00X");
    EXPECT_EQ(escape_filter_value("ALICE"), "ALICE");
}

}   // namespace
