// The fuzz target's layout check catches a store that rewrites what it
// should keep: a faithful change passes it, and each planted fault (the
// earlier hashes collapsed onto one line, a comment lost, spacing changed)
// fails it. (Where an earlier hash is added, white space and commas may be
// added with it: the check cannot tell an added element's indentation.)
#include <string>

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "description.h"
#include "in_place.h"
#include "layout_check.h"
#include "network_fixture.h"
#include "text_search.h"

namespace {

using kelvora_test::replaced;

const std::string kNewHash = "$y$j9T$LFXMzlqD7k3KATnpWS9nU0$wfAzqAIMHfyG0KIf94ynsO5mx.6iSGHT.qWppLfivN/";

TEST(LayoutCheck, CatchesAPlantedLayoutFault) {
    const std::string text = nwtest::with_hashes(
        "[workstation]\nhome = \"FS1\"\nattachments = [{ server = \"FS1\" }]\n\n[[servers]]\nname = \"FS1\"\n\n"
        "[[servers.users]]\nname = \"GUEST\"\nhash = \"@DEMO@\"   # now\nunique = true\nhistory = 3\n"
        "previous = [\n  \"@EARLIER@\",   # from March\n]\n# the end\n");
    nwcalls::Description d;
    std::string error;
    ASSERT_TRUE(nwcalls::read_description(text, "net.toml", d, error)) << error;
    nwcalls::BinderyUser changed = d.network.servers.front().users.front();
    nwcalls::apply_change(changed, kNewHash);
    std::string stored;
    toml::table stored_document;
    ASSERT_TRUE(nwcalls::edit_user_hashes(text, d.document, "FS1", changed, stored, stored_document, error))
        << error;
    EXPECT_TRUE(layout_check::keeps_layout(text, stored, "FS1", "GUEST")) << stored;

    const std::string& demo = nwtest::hash_of("DEMO");
    const std::string& earlier = nwtest::hash_of("EARLIER");
    struct Fault {
        const char* what;
        std::string from, to;
    };
    const Fault faults[] = {
        {"the earlier hashes on one line, the comment lost",
         "[\n  \"" + demo + "\",   # from March\n  \"" + earlier + "\",\n]",
         "[\"" + demo + "\", \"" + earlier + "\"]"},
        {"a comment outside the values lost", "# the end\n", ""},
        {"the spacing before a comment changed", "\"   # now", "\" # now"},
        {"the comment inside the array lost, its lines kept", "   # from March", ""},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        const std::string faulty = replaced(stored, f.from, f.to);
        ASSERT_NE(faulty, stored) << "the fault was planted";
        EXPECT_FALSE(layout_check::keeps_layout(text, faulty, "FS1", "GUEST")) << faulty;
    }
}

}   // namespace
