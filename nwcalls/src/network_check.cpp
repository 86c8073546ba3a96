// NWCHECKNETWORK: the workstation's network looked at as a start would
// build it, without a password and without changing anything. The demo copy
// is not made on first use: the built-in demo network is checked instead.
#include <sys/stat.h>

#include <string>

#include "demo_network.h"
#include "description.h"
#include "description_search.h"
#include "directory_module.h"
#include "embedded.h"
#include "nwcalls.h"
#include "requester.h"
#include "store.h"

namespace nwcalls {
namespace {

using Line = void (*)(const char* text, void* context);

struct Checker {
    Line line;
    void* context;

    void say(const std::string& text) const {
        std::string shown = text;
        for (char& c : shown)
            if (c == '\n' || c == '\r') c = ' ';
        line(shown.c_str(), context);
    }
};

// Reads the description the search finds into text; false, with error set,
// when it cannot be had. Where the demo copy would be made, the text is
// the built-in demo network's; otherwise the file is opened as a start
// opens it (the demo copy only in a folder of the user's alone).
bool read_found(std::string& where, std::string& text, std::shared_ptr<DescriptionFile>& file,
                std::string& error) {
    DescriptionPlace place = description_place(error);
    if (place.path.empty()) return false;
    struct stat st {};
    if (place.demo_copy && ::lstat(place.path.c_str(), &st) != 0) {
        where = "the demo network (to be copied to " + place.path + " on first use)";
        text = std::string(demo_network_text());
        return true;
    }
    where = place.path;
    file = find_description(error);
    FileIdentity identity;
    return file != nullptr && file->read(nullptr, text, identity, error) == ReadOutcome::Read;
}

// One line for a server the workstation is attached to; whether it can
// take a change.
bool check_server(const Checker& out, const Attachment& a, Transport& t, const std::string& login) {
    const std::string& name = t.server_name();
    if (!a.in_use) {
        out.say(name + ": not usable: the description marks it not in use");
        return false;
    }
    if (!t.in_use()) {
        const std::string why = t.why_not_in_use();
        out.say(name + ": not usable: " + (why.empty() ? "it does not answer" : why));
        return false;
    }
    const Transport::Check c = t.check(login);
    const std::string how = c.how.empty() ? "" : " (" + c.how + ")";
    const std::string& user = c.user_name.empty() ? login : c.user_name;
    if (!c.refusal.empty()) {
        out.say(name + ": not usable" + how + ": " + c.refusal);
        return false;
    }
    switch (c.user) {
        case Transport::UserPresence::Missing:
            out.say(name + ": not usable" + how + ": it has no user " + user);
            return false;
        case Transport::UserPresence::Found:
            out.say(name + ": usable" + how + ", user " + user + " found");
            return true;
        case Transport::UserPresence::Unknown:
            break;
    }
    out.say(name + ": usable" + how + ", user " + user + " not known until a change");
    return true;
}

NWCCODE check_network(const Checker& out) {
    std::string where, text, error;
    std::shared_ptr<DescriptionFile> file;
    Description d;
    if (!read_found(where, text, file, error) || !read_description(text, where, d, error) ||
        !directory_support(d, error)) {
        out.say("description: cannot be used: " + error);
        return NWE_REQUESTER_FAILURE;
    }
    if (d.workstation.login.empty()) {
        out.say("description: " + where + ": nobody is logged in on the home server " + d.workstation.home);
        return NWE_REQUESTER_FAILURE;
    }
    out.say("description: " + where + ", user " + d.workstation.login + ", home server " + d.workstation.home);
    auto network = std::make_shared<EmbeddedNetwork>(d, text, FileIdentity{}, file);
    bool all_usable = true;
    for (const Attachment& a : in_handle_order(d.workstation)) {
        std::unique_ptr<Transport> t = transport_for(d, a.server, network, error);
        if (t == nullptr) {
            out.say(a.server + ": not usable: " + error);
            all_usable = false;
            continue;
        }
        all_usable = check_server(out, a, *t, d.workstation.login) && all_usable;
    }
    return all_usable ? NWE_OK : NWE_CONN_DROPPED;
}

}   // namespace
}   // namespace nwcalls

NWCCODE NWCHECKNETWORK(void (*line)(const char* text, void* context), void* context) {
    if (line == nullptr) return NWE_PARAM_INVALID;
    return nwcalls::check_network(nwcalls::Checker{line, context});
}
