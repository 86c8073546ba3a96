// The Samba domain fixture.
#include "samba_domain.h"

#include <fcntl.h>
#include <glob.h>
#include <ldap.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "child_process.h"
#include "loopback.h"
#include "slapd_fixture.h"

namespace kelvora_test {

namespace {

using namespace std::chrono_literals;

// Used twice: provision_template gives the domain's Administrator this password, and launch binds
// with it to see that the DC answers. After a change here the template must be provisioned anew,
// or launch waits in vain.
const char* const kAdminPassword = "Admin.Pass1";

// Without a krb5.conf of the machine's or DNS: the domain is its own.
const std::vector<std::string> kSambaEnvironment = {"KRB5_CONFIG=/nonexistent"};

// Returns samba-tool's exit status, or -1 when it could not run, was killed or took longer than 60
// seconds, twice run_child's default. Callers test for nonzero and so catch both.
int samba_tool(const std::vector<std::string>& arguments, const std::string& log) {
    std::vector<std::string> argv = {"samba-tool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_child(argv, {.environment = kSambaEnvironment, .log = log}, 60);
}

// Runs samba-tool with each step's arguments in turn, its output to the
// log; false at the first that fails, with the step and the log in error.
bool samba_steps(const std::vector<std::vector<std::string>>& steps, const std::string& log, std::string& error) {
    for (const auto& step : steps) {
        if (samba_tool(step, log) != 0) {
            // Each step needs at least two arguments, as the message names the command by the
            // first two. Later ones, passwords among them, stay out of it. The log is appended to,
            // so the text also holds the output of earlier steps.
            error = "samba-tool " + step[0] + " " + step[1] + " failed: " + read_text(log);
            return false;
        }
    }
    return true;
}

// The DC's configuration: everything it writes under dir, so that two of
// them never meet in /run/samba; only LDAP and the KDC (with kpasswd).
std::string smb_conf_text(const std::string& dir, const std::string& address, const TestCa& ca,
                          const DomainOptions& options) {
    // A list of pairs, as the keys contain spaces and are written in this order. "bind interfaces
    // only" together with the single address keeps this DC off the other loopback addresses, where
    // further DCs may hold the same fixed ports.
    std::vector<std::pair<std::string, std::string>> settings = {
        {"netbios name", "DC1"},
        {"realm", kRealm},
        {"workgroup", "KELVORA"},
        {"server role", "active directory domain controller"},
        {"server services", "ldap, kdc"},
        {"interfaces", address + "/8"},
        {"bind interfaces only", "yes"},
        {"private dir", dir + "/private"},
        {"lock directory", dir},
        {"state directory", dir + "/state"},
        {"cache directory", dir + "/cache"},
        {"binddns dir", dir + "/bind-dns"},
        {"pid directory", dir + "/run"},
        {"ncalrpc dir", dir + "/ncalrpc"},
        {"winbindd socket directory", dir + "/winbindd"},
        {"ntp signd socket directory", dir + "/ntp"},
        {"log file", dir + "/samba.log"},
        {"logging", "file"},
        // Else the old password still opens the account for an hour.
        {"old password allowed period", "0"},
        {"tls enabled", "yes"},
        {"tls keyfile", ca.key_file},
        {"tls certfile", ca.cert_file},
        {"tls cafile", ca.ca_file},
    };
    // The path must be the one start() writes the script to. With a delay of 0 the setting is left
    // out and no script is run.
    if (options.slow_change_ms > 0) settings.push_back({"check password script", dir + "/slow_check.sh"});
    std::string text = "[global]\n";
    for (const auto& [key, value] : settings)
        text += key + " = " + value + "\n";
    return text;
}

}   // namespace

std::string samba_unavailable() {
    // The tests run in order and the first that fails gives the reason; an empty string means that
    // all of them passed.
    if (access("/usr/sbin/samba", X_OK) != 0 || access("/usr/bin/samba-tool", X_OK) != 0)
        return "samba is not installed";
    if (access("/usr/share/samba/setup/ad-schema", R_OK) != 0)
        return "samba-ad-provision is not installed (no /usr/share/samba/setup/ad-schema): samba-tool cannot "
               "provision a domain";
    // Provisioning sets sysvol's ACLs through this VFS module.
    glob_t found{};
    // The directory between lib and samba differs by architecture, hence the pattern. glob returns
    // 0 when at least one path matches.
    const bool vfs = glob("/usr/lib/*/samba/vfs/acl_xattr.so", 0, nullptr, &found) == 0;
    globfree(&found);
    if (!vfs) return "samba-vfs-modules is not installed (no acl_xattr.so): samba-tool cannot provision a domain";
    // Another domain (another test's, run at the same time) may hold 636 on
    // one address: any free one shows the privilege.
    bool privileged = false;
    for (int n = 2; n < 255 && !privileged; ++n)
        privileged = can_listen("127.0.0." + std::to_string(n), 636);
    if (!privileged)
        return "cannot listen on port 636 of a loopback address (AD's ports are fixed: this needs root or "
               "CAP_NET_BIND_SERVICE)";
    return "";
}

std::string template_dir() {
    return KELVORA_AD_TEMPLATE;
}

// The steps work on the files under dir with no DC running. The first creates sam.ldb and
// etc/smb.conf, which the others name in db and conf, so it must stay first.
bool provision_template(const std::string& dir, std::string& error) {
    std::error_code ignored;
    // An error here is dropped, as a folder that does not exist yet is no failure. The folder must
    // exist again before the first step, because the log is opened inside it.
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir);
    const std::string log = dir + "/provision.log";
    const std::string conf = "--configfile=" + dir + "/etc/smb.conf", db = "-H" + dir + "/private/sam.ldb";
    // Other code relies on these values: start() locks a user with three wrong passwords to match
    // the lockout threshold of 3, and add_user applies the policy by the name "young". Its minimum
    // age is a day, while the domain's own is 0, so other users can change their password at once.
    const std::vector<std::vector<std::string>> steps = {
        {"domain", "provision", "--targetdir=" + dir, "--realm=KELVORA.TEST", "--domain=KELVORA",
         "--server-role=dc", "--dns-backend=NONE", "--host-name=DC1", "--adminpass=" + std::string(kAdminPassword),
         "--option=interfaces=127.0.0.2/8", "--option=bind interfaces only=yes",
         "--option=pid directory=" + dir + "/run", "--option=ncalrpc dir=" + dir + "/ncalrpc",
         "--option=winbindd socket directory=" + dir + "/winbindd",
         "--option=ntp signd socket directory=" + dir + "/ntp", "--option=log file=" + dir + "/samba.log",
         "--option=server services=ldap, kdc"},
        {"domain", "passwordsettings", "set", db, conf, "--min-pwd-age=0", "--min-pwd-length=8",
         "--history-length=3", "--complexity=off", "--account-lockout-threshold=3",
         "--account-lockout-duration=30", "--reset-account-lockout-after=30"},
        {"domain", "passwordsettings", "pso", "create", "young", "1", db, conf, "--min-pwd-age=1",
         "--min-pwd-length=8", "--history-length=3", "--complexity=off"},
    };
    return samba_steps(steps, log, error);
}

bool SambaDomain::copy_template(std::string& error) {
    const std::string from = template_dir();
    // sam.ldb is the account database that provisioning creates, so its absence shows that the
    // template was not made.
    if (access((from + "/private/sam.ldb").c_str(), R_OK) != 0) {
        error = "no domain template in " + from + " (the ad_template test makes it)";
        return false;
    }
    // The "/." copies the folder's contents into the existing temporary directory instead of
    // making a subfolder there. With -a, modes, links and extended attributes are kept.
    if (run_child({"cp", "-a", from + "/.", m_dir.path()}, {}) != 0) {
        error = "cannot copy the domain template";
        return false;
    }
    return true;
}

// Edits the database file directly, so start() calls it before samba runs and after smb.conf has
// been rewritten with this copy's paths.
bool SambaDomain::add_user(const DomainUser& user, std::string& error) {
    const std::string conf = "--configfile=" + smb_conf(), db = "-H" + m_dir.file("private/sam.ldb");
    const std::string log = m_dir.file("users.log");
    // The account must exist before the later steps can disable it or put it under a policy. The
    // forced change is a flag of the create command itself, so it is added to the first step.
    std::vector<std::vector<std::string>> steps = {{"user", "create", user.name, user.password, db, conf}};
    if (user.must_change) steps.front().push_back("--must-change-at-next-login");
    if (user.disabled) steps.push_back({"user", "disable", user.name, db, conf});
    if (user.young) steps.push_back({"domain", "passwordsettings", "pso", "apply", "young", user.name, db, conf});
    return samba_steps(steps, log, error);
}

bool SambaDomain::claim_address(std::string& error) {
    for (int n = 2; n < 255; ++n) {
        const std::string address = "127.0.0." + std::to_string(n);
        const std::string lock = "/tmp/kelvora-samba-" + address + ".lock";
        // A flock lock belongs to the open file, not to the process. Without O_CLOEXEC samba would
        // inherit the descriptor and could keep the lock after stop() closes ours.
        const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        // LOCK_NB makes a held lock fail at once, so that the loop goes on to the next address
        // instead of waiting.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && can_listen(address, 636) && can_listen(address, 88)) {
            m_address = address;
            // The descriptor stays open for as long as the domain uses the address; stop() closes
            // it and so gives up the lock.
            m_address_lock = fd;
            return true;
        }
        close(fd);
    }
    error = "no free loopback address for a domain controller";
    return false;
}

// The order matters: the address goes into the certificate and smb.conf, samba-tool reads that
// smb.conf, and the accounts are written before the DC opens the database. On failure the address
// lock or a running samba may remain; stop(), which the destructor calls, releases them.
bool SambaDomain::start(const std::vector<DomainUser>& users, std::string& error, const DomainOptions& options) {
    m_options = options;
    if (!copy_template(error) || !claim_address(error)) return false;
    // Samba's own certificate names only the DC's host name: a verified
    // ldaps://127.0.0.N/ needs one for the address.
    const std::string tls = m_dir.file("tls");
    std::filesystem::create_directories(tls);
    if (!m_ca.make(tls, error, m_address)) return false;
    // Samba refuses a TLS key file that others may read.
    chmod(m_ca.key_file.c_str(), 0600);
    // Replaces the smb.conf copied from the template, whose paths lead to the template's folder.
    // This must come before the samba-tool calls below, which are given this file.
    write_text(smb_conf(), smb_conf_text(m_dir.path(), m_address, m_ca, m_options));
    if (options.slow_change_ms > 0) {
        // Samba hands the script the new password on standard input; it
        // reads it, waits, and accepts.
        const std::string script = m_dir.file("slow_check.sh");
        // sleep gets seconds with one decimal: 2500 ms gives 2500 / 1000 = 2 and 2500 % 1000 / 100
        // = 5, so "2.5". Anything below a tenth is cut off: 1250 ms becomes "1.2".
        write_text(script, "#!/bin/sh\ncat >/dev/null\nsleep " + std::to_string(options.slow_change_ms / 1000) +
                               "." + std::to_string(options.slow_change_ms % 1000 / 100) + "\nexit 0\n");
        chmod(script.c_str(), 0755);
    }
    // Set before the users are created, so their initial passwords must meet the rule too.
    if (options.complexity &&
        !samba_steps({{"domain", "passwordsettings", "set", "-H" + m_dir.file("private/sam.ldb"),
                       "--configfile=" + smb_conf(), "--complexity=on"}},
                     m_dir.file("users.log"), error))
        return false;
    for (const DomainUser& user : users)
        if (!add_user(user, error)) return false;
    // The DC must answer before the lockout below, as that goes through real binds, which the
    // running server counts.
    if (!launch(error)) return false;
    // Locked out the way a user is: by wrong passwords up to the threshold.
    for (const DomainUser& user : users)
        for (int i = 0; user.locked && i < 3; ++i)
            can_bind(user.name, "Not.The.Password1");
    return true;
}

bool SambaDomain::launch(std::string& error) {
    // One process is enough, but it does one thing at a time: a domain
    // whose changes are slow must go on answering its KDC meanwhile.
    const std::string model = m_options.slow_change_ms > 0 ? "prefork" : "single";
    // -i keeps samba in the foreground, so that m_pid is the server itself and stop() can end it.
    // If it cannot be started, m_pid is -1, which await_daemons takes as ended.
    m_pid = start_child({"samba", "-i", "-M", model, "--configfile=" + smb_conf()},
                        {.environment = kSambaEnvironment, .log = m_dir.file("samba.out")});
    const Started started = await_daemons(
        {&m_pid},
        [this] {
            // The ports are asked first because that is cheap; 464 is kpasswd's. The bind then
            // shows that the server also opens its database and checks passwords, which an open
            // port alone does not.
            return accepts(m_address, 636) && accepts(m_address, 464) && can_bind("Administrator", kAdminPassword);
        },
        20s, 20ms);
    if (started == Started::Answering) return true;
    error =
        std::string(started == Started::Ended ? "samba ended at start: " : "samba did not answer over LDAPS: ") +
        read_text(m_dir.file("samba.out"));
    return false;
}

void SambaDomain::stop() {
    // Samba is stopped before the lock is released, or another test could claim the address while
    // this DC still holds its ports. Both steps do nothing the second time, so the destructor may
    // follow an explicit stop().
    stop_child(m_pid);
    if (m_address_lock >= 0) close(m_address_lock);
    m_address_lock = -1;
}

std::string SambaDomain::toml_fields(const std::string& extra) const {
    // Each fixed field ends with a newline, so extra starts on a line of its own and can hold
    // further fields.
    return "uri = \"ldaps://" + m_address + "/\"\nca_file = \"" + ca_file() + "\"\nuser_base = \"" + kUsersBase +
           "\"\n" + extra;
}

bool SambaDomain::can_bind(const std::string& name, const std::string& password) const {
    LDAP* ld = nullptr;
    // This only creates the handle; the connection is made by the bind, after the options are set.
    // On failure there is no handle to free.
    if (ldap_initialize(&ld, ("ldaps://" + m_address + "/").c_str()) != LDAP_SUCCESS) return false;
    const int version = LDAP_VERSION3, demand = LDAP_OPT_X_TLS_DEMAND, client = 0;
    timeval timeout{5, 0};
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &timeout);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, ca_file().c_str());
    // Must come after the other TLS options: it builds this handle's TLS context from them.
    // Without it the CA file and the demand for a valid certificate might not take effect. The 0
    // asks for a client's context.
    ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &client);
    const std::string who = name + "@" + kDomain;
    // The structure wants a non-const pointer, but the password is only read. Its length is given,
    // so no terminator is needed.
    berval credentials{password.size(), const_cast<char*>(password.data())};
    int rc = ldap_sasl_bind_s(ld, who.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
    // Samba does not answer "who am I": a base search of the root DSE
    // shows that the bind holds.
    LDAPMessage* result = nullptr;
    if (rc == LDAP_SUCCESS)
        rc = ldap_search_ext_s(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", nullptr, 0, nullptr, nullptr, &timeout,
                               1, &result);
    // A search that fails can still leave a result, so this depends on the pointer and not on rc.
    if (result) ldap_msgfree(result);
    // Frees the handle as well as closing the connection, so it runs after a failed bind too.
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return rc == LDAP_SUCCESS;
}

}   // namespace kelvora_test
