// Fuzzing the description reader and the store's round trip: whatever the
// reader accepts, a change stored in place must read back as the same
// description with exactly that change.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "description.h"
#include "in_place.h"
#include "layout_check.h"
#include "network.h"

namespace {

// A well-formed yescrypt hash (never checked here: nothing runs crypt).
const std::string kNewHash = "$y$j9T$LFXMzlqD7k3KATnpWS9nU0$wfAzqAIMHfyG0KIf94ynsO5mx.6iSGHT.qWppLfivN/";

void round_trip(const std::string& text, const nwcalls::Description& d, const nwcalls::FileServer& server) {
    nwcalls::BinderyUser changed = server.users.front();
    nwcalls::apply_change(changed, kNewHash);
    std::string stored, error;
    toml::table document;
    // The reader accepted the text, so its hashes are where the parser says.
    if (!nwcalls::edit_user_hashes(text, d.document, server.name, changed, stored, document, error)) std::abort();
    if (!layout_check::keeps_layout(text, stored, server.name, changed.name)) std::abort();
    nwcalls::Description again;
    if (!nwcalls::read_description(stored, "fuzz.toml", again, error)) std::abort();
    const nwcalls::FileServer* now = nwcalls::find_server(again.network, server.name);
    const nwcalls::BinderyUser* user = now == nullptr ? nullptr : nwcalls::find_user(*now, changed.name);
    if (user == nullptr || user->hash != kNewHash || user->previous != changed.previous) std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    nwcalls::Description d;
    std::string error;
    if (!nwcalls::read_description(text, "fuzz.toml", d, error)) return 0;
    for (const nwcalls::FileServer& server : d.network.servers) {
        if (!server.users.empty()) round_trip(text, d, server);
    }
    return 0;
}
