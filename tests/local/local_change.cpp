// The library started and the password changed in a child process of the
// user's.
#include "local_change.h"

#include <unistd.h>

namespace kelvora_test {

std::string network(const std::string& login, const std::string& local_fields, const std::string& home,
                    const std::string& more) {
    return "[workstation]\nhome = \"" + home + "\"\nlogin = \"" + login +
           "\"\nattachments = [{ server = \"FS1\" }, { server = \"WORKSTATION\" }]\n\n[[servers]]\nname = "
           "\"FS1\"\nbindery = [\"FS1\", \"WORKSTATION\"]\n\n[[servers]]\nname = \"WORKSTATION\"\nkind = "
           "\"local\"\n" +
           local_fields + more;
}

Change change_as(const LocalUser& user, const std::string& old_password, const std::string& new_password,
                 const std::string& local_fields) {
    user.write_file("network.toml", network(user.name(), local_fields));
    int result[2];
    Change c;
    if (::pipe(result) != 0) return c;
    user.run_as(
        [&] {
            ::setenv("NWCALLS_CONFIG", (user.home() + "/network.toml").c_str(), 1);
            NWCCODE code = NWCALLSINIT(nullptr, nullptr);
            NWCONN_HANDLE handle = 0;
            if (code == NWE_OK) code = NWGETCONNECTIONHANDLE("WORKSTATION", 0, &handle, nullptr);
            if (code == NWE_OK)
                code = NWCHANGEOBJECTPASSWORD(handle, user.name().c_str(), OT_USER, old_password.c_str(),
                                              new_password.c_str());
            return ::write(result[1], &code, sizeof code) == sizeof code ? 0 : 1;
        },
        c.said);
    ::close(result[1]);
    if (::read(result[0], &c.code, sizeof c.code) != sizeof c.code) c.code = 0xFFFF;
    ::close(result[0]);
    return c;
}

}   // namespace kelvora_test
