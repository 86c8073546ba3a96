// A real login account made for a test (useradd -m, its password set with
// chpasswd) and removed with its home when the test ends; needs root. The
// name is the test run's own: "kvl", the process id and a count.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvora_test {

class LocalUser {
public:
    explicit LocalUser(const std::string& password);
    ~LocalUser();
    LocalUser(const LocalUser&) = delete;
    LocalUser& operator=(const LocalUser&) = delete;

    bool made() const { return m_uid > 0 && m_password_set; }
    const std::string& name() const { return m_name; }
    const std::string& home() const { return m_home; }
    uid_t uid() const { return m_uid; }

    // chage -m: days before the password may be changed again.
    bool set_minimum_age(int days) const;
    // Whether the shadow file's hash is that of password, by crypt(3).
    bool shadow_holds(const std::string& password) const;
    // A file in the home, owned by the user.
    void write_file(const std::string& name, const std::string& text) const;
    std::string read_file(const std::string& name) const;
    // The processes of the user's that are still there, "PID ARGS" a line
    // (ps -u), but for zombies another process left.
    std::string processes() const;

    // Runs body in a child process as the user, its standard error to
    // said; body's return value is the child's exit status, or -1.
    int run_as(const std::function<int()>& body, std::string& said) const;

private:
    std::string m_name;
    std::string m_home;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_password_set = false;
};

// Runs a command (no shell), again for a few seconds while it fails, as it
// does while another useradd or chpasswd holds the account files' lock:
// whether it succeeded.
bool run_retrying(const std::vector<std::string>& argv, const std::string& input = "");

}   // namespace kelvora_test
