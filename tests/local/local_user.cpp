// Accounts for the tests, through the system's own tools.
#include "local_user.h"

#include <crypt.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <shadow.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace kelvora_test {
namespace {

std::atomic<int> made_so_far{0};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}   // namespace

int run_retrying(const std::string& command, const std::string& input) {
    int status = -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
        FILE* pipe = ::popen((command + " >/dev/null 2>&1").c_str(), "w");
        if (pipe == nullptr) return -1;
        std::fwrite(input.data(), 1, input.size(), pipe);
        status = ::pclose(pipe);
        if (status == 0) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return status;
}

LocalUser::LocalUser(const std::string& password)
    : m_name("kvl" + std::to_string(::getpid()) + "-" + std::to_string(++made_so_far)) {
    if (::geteuid() != 0) return;
    if (run_retrying("/usr/sbin/useradd -m -s /bin/sh " + m_name) != 0) return;
    if (const passwd* pw = ::getpwnam(m_name.c_str())) {
        m_uid = pw->pw_uid;
        m_gid = pw->pw_gid;
        m_home = pw->pw_dir;
    }
    m_password_set = run_retrying("/usr/sbin/chpasswd", m_name + ":" + password + "\n") == 0;
}

LocalUser::~LocalUser() {
    if (::geteuid() != 0 || m_uid == 0) return;
    // What a failed case left running of the user's, by its process id.
    std::istringstream left(processes());
    for (std::string line; std::getline(left, line);)
        if (const pid_t pid = std::atoi(line.c_str()); pid > 0) ::kill(pid, SIGKILL);
    run_retrying("/usr/sbin/userdel -r " + m_name);
}

bool LocalUser::set_minimum_age(int days) const {
    return run_retrying("/usr/bin/chage -m " + std::to_string(days) + " " + m_name) == 0;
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
    std::ofstream(path, std::ios::binary) << text;
    if (::chown(path.c_str(), m_uid, m_gid) != 0) std::perror(path.c_str());
}

std::string LocalUser::read_file(const std::string& name) const {
    return slurp(m_home + "/" + name);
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
    char path[] = "/tmp/kvl-said-XXXXXX";
    const int log = ::mkstemp(path);
    if (log < 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(log, 2);
        if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0) ::_exit(101);
        ::setenv("HOME", m_home.c_str(), 1);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(log);
    said = slurp(path);
    ::unlink(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}   // namespace kelvora_test
