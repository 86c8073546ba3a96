// Accounts for the tests, through the system's own tools.
#include "local_user.h"

#include <crypt.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <shadow.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "child_process.h"
#include "temp_dir.h"

namespace kelvora_test {
namespace {

std::atomic<int> made_so_far{0};

}   // namespace

bool run_retrying(const std::vector<std::string>& argv, const std::string& input) {
    return eventually([&] { return run_child(argv, {.input = input}) == 0; }, std::chrono::seconds(5),
                      std::chrono::milliseconds(100));
}

LocalUser::LocalUser(const std::string& password)
    : m_name("kvl" + std::to_string(::getpid()) + "-" + std::to_string(++made_so_far)) {
    if (::geteuid() != 0) return;
    if (!run_retrying({"/usr/sbin/useradd", "-m", "-s", "/bin/sh", m_name})) return;
    if (const passwd* pw = ::getpwnam(m_name.c_str())) {
        m_uid = pw->pw_uid;
        m_gid = pw->pw_gid;
        m_home = pw->pw_dir;
    }
    m_password_set = run_retrying({"/usr/sbin/chpasswd"}, m_name + ":" + password + "\n");
}

LocalUser::~LocalUser() {
    if (::geteuid() != 0 || m_uid == 0) return;
    // What a failed case left running of the user's, by its process id.
    std::istringstream left(processes());
    for (std::string line; std::getline(left, line);)
        if (const pid_t pid = std::atoi(line.c_str()); pid > 0) ::kill(pid, SIGKILL);
    run_retrying({"/usr/sbin/userdel", "-r", m_name});
}

bool LocalUser::set_minimum_age(int days) const {
    return run_retrying({"/usr/bin/chage", "-m", std::to_string(days), m_name});
}

bool LocalUser::shadow_holds(const std::string& password) const {
    const spwd* entry = ::getspnam(m_name.c_str());
    if (entry == nullptr) return false;
    crypt_data data{};
    const char* hashed = ::crypt_r(password.c_str(), entry->sp_pwdp, &data);
    return hashed != nullptr && std::string(hashed) == entry->sp_pwdp;
}

void LocalUser::write_file(const std::string& name, const std::string& text) const {
    const std::string path = m_home + "/" + name;
    if (!write_text(path, text) || ::chown(path.c_str(), m_uid, m_gid) != 0) std::perror(path.c_str());
}

std::string LocalUser::read_file(const std::string& name) const {
    return read_text(m_home + "/" + name);
}

std::string LocalUser::processes() const {
    std::string found;
    FILE* pipe = ::popen(("/usr/bin/ps -o pid=,ppid=,stat=,args= -u " + m_name).c_str(), "r");
    if (pipe == nullptr) return "ps failed";
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        pid_t pid = 0, parent = 0;
        std::string state, args;
        fields >> pid >> parent >> state;
        std::getline(fields >> std::ws, args);
        // A user made after another was removed may get its uid, and with it
        // that user's zombies, left where nothing reaps them (a container's
        // first process). Dead and not ours, they are not the change's.
        if (state.starts_with('Z') && parent != ::getpid()) continue;
        found += std::to_string(pid) + " " + args + "\n";
    }
    ::pclose(pipe);
    return found;
}

int LocalUser::run_as(const std::function<int()>& body, std::string& said) const {
    TempDir dir;
    const std::string log = dir.file("said");
    const int status = run_forked([&] {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 2) < 0) return 100;
        if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0) return 101;
        ::setenv("HOME", m_home.c_str(), 1);
        return body();
    });
    said = read_text(log);
    return status;
}

}   // namespace kelvora_test
