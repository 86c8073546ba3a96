// The Kerberos exchange runs on a worker thread of its own, with its own
// libkrb5 context, so that the caller can stop waiting for it: MIT's
// library retries a KDC that accepts and never answers for tens of seconds.
// libkrb5's KDC send and receive hooks tell the caller when each request
// to a KDC starts and ends, and so how long the wait in flight may last.
// A worker given up on still ends by itself: it owns what it uses (the
// profile, its copies of the passwords, which it wipes) and its result is
// dropped.
#include "kerberos_exchange.h"

#include <profile.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "wipe.h"

namespace nwcalls::krb {

namespace {

using Clock = std::chrono::steady_clock;

// What the caller and the worker share.
struct Job {
    ~Job() {
        wipe(password);
        wipe(new_password);
        if (profile_fd >= 0) ::close(profile_fd);
    }

    // Set before the worker starts.
    KerberosConfig config;
    std::string principal;
    std::string password;
    std::string new_password;
    bool change = false;
    bool ask_only = false;   // end after the KDC's first answer, with what it said
    int profile_fd = -1;

    // Under the mutex.
    std::mutex mutex;
    std::condition_variable progress;
    Clock::time_point deadline;   // of the wait in flight
    bool done = false;
    Exchange result;

    // The longest a request to the KDCs may take: every KDC may be tried.
    Clock::duration kdc_wait() const {
        return config.connect_timeout * static_cast<long>(config.kdcs.size()) + config.answer_timeout;
    }

    void wait_until_now_plus(Clock::duration wait) {
        std::lock_guard<std::mutex> lock(mutex);
        deadline = Clock::now() + wait;
        progress.notify_all();
    }
};

krb5_error_code KRB5_CALLCONV on_send(krb5_context, void* data, const krb5_data*, const krb5_data*, krb5_data**,
                                      krb5_data**) {
    auto* job = static_cast<Job*>(data);
    job->wait_until_now_plus(job->kdc_wait());
    return 0;
}

// The KDC's first answer to a request for initial credentials without a
// password: its error, or "preauthentication required" for a ticket.
krb5_error_code first_answer(krb5_context context, krb5_error_code code, const krb5_data* reply) {
    if (code != 0 || reply == nullptr) return code;
    // A KRB-ERROR is application 30: its DER tag is 0x7E.
    const bool is_error = reply->length > 0 && static_cast<unsigned char>(reply->data[0]) == 0x7E;
    krb5_error* error = nullptr;
    if (!is_error || krb5_rd_error(context, reply, &error) != 0) return KRB5KDC_ERR_PREAUTH_REQUIRED;
    const krb5_error_code said = static_cast<krb5_error_code>(ERROR_TABLE_BASE_krb5 + error->error);
    krb5_free_error(context, error);
    return said;
}

// Between two requests the library only computes: the answer timeout is
// ample for it.
krb5_error_code KRB5_CALLCONV on_receive(krb5_context context, void* data, krb5_error_code code, const krb5_data*,
                                         const krb5_data*, const krb5_data* reply, krb5_data**) {
    auto* job = static_cast<Job*>(data);
    job->wait_until_now_plus(job->config.answer_timeout);
    // Asking only: the library stops at the error returned here, before it
    // would use a password.
    if (job->ask_only) return first_answer(context, code, reply);
    return code;
}

std::string message_of(krb5_context context, krb5_error_code code) {
    const char* text = krb5_get_error_message(context, code);
    std::string message = text ? text : "";
    krb5_free_error_message(context, text);
    return message;
}

// The profile in a memory file that lives as long as the job: libkrb5
// looks at the file again while its context lives.
bool write_profile(Job& job) {
    const std::string text = profile_text(job.config);
    job.profile_fd = memfd_create("nwcalls-krb5.conf", MFD_CLOEXEC);
    if (job.profile_fd < 0) return false;
    return ::write(job.profile_fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

krb5_error_code open_context(Job& job, krb5_context& context) {
    const std::string path = "/proc/self/fd/" + std::to_string(job.profile_fd);
    profile_t profile = nullptr;
    if (const long rc = profile_init_path(path.c_str(), &profile); rc != 0)
        return static_cast<krb5_error_code>(rc);
    // Secure: no KRB5_CONFIG, KRB5_TRACE or other variable of the
    // environment has a say.
    const krb5_error_code rc = krb5_init_context_profile(profile, KRB5_INIT_CONTEXT_SECURE, &context);
    profile_release(profile);
    return rc;
}

void change_with(Job& job, krb5_context context, krb5_creds& creds, Exchange& result) {
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        job.result.change_sent = true;
        job.deadline = Clock::now() + job.config.connect_timeout + job.config.answer_timeout;
        job.progress.notify_all();
    }
    result.change_sent = true;
    krb5_data code_text{}, server_text{};
    result.transport = krb5_change_password(context, &creds, job.new_password.c_str(), &result.result_code,
                                            &code_text, &server_text);
    if (result.transport != 0) {
        result.result_code = -1;
    } else {
        char* message = nullptr;
        if (krb5_chpw_message(context, &server_text, &message) == 0 && message) result.result_text = message;
        krb5_free_string(context, message);
    }
    krb5_free_data_contents(context, &code_text);
    krb5_free_data_contents(context, &server_text);
}

void log_in_and_change(Job& job, krb5_context context, Exchange& result) {
    krb5_principal client = nullptr;
    krb5_get_init_creds_opt* options = nullptr;
    krb5_creds creds{};
    result.login = krb5_parse_name(context, job.principal.c_str(), &client);
    if (result.login == 0) result.login = krb5_get_init_creds_opt_alloc(context, &options);
    if (result.login == 0) {
        // A short-lived, initial ticket for the password service alone, and
        // no prompting: a password that has expired is changed here, not
        // asked for again.
        krb5_get_init_creds_opt_set_tkt_life(options, 300);
        krb5_get_init_creds_opt_set_renew_life(options, 0);
        krb5_get_init_creds_opt_set_forwardable(options, 0);
        krb5_get_init_creds_opt_set_proxiable(options, 0);
        krb5_get_init_creds_opt_set_change_password_prompt(options, 0);
        result.login = krb5_get_init_creds_password(context, &creds, client, job.password.c_str(), nullptr,
                                                    nullptr, 0, "kadmin/changepw", options);
    }
    if (result.login != 0) result.login_text = message_of(context, result.login);
    if (result.login == 0 && job.change) change_with(job, context, creds, result);
    krb5_free_cred_contents(context, &creds);
    krb5_get_init_creds_opt_free(context, options);
    krb5_free_principal(context, client);
}

void work(const std::shared_ptr<Job>& job) {
    Exchange result;
    krb5_context context = nullptr;
    if (write_profile(*job) && open_context(*job, context) == 0) {
        result.started = true;
        krb5_set_kdc_send_hook(context, on_send, job.get());
        krb5_set_kdc_recv_hook(context, on_receive, job.get());
        log_in_and_change(*job, context, result);
        krb5_free_context(context);
    }
    wipe(job->password);
    wipe(job->new_password);
    std::lock_guard<std::mutex> lock(job->mutex);
    result.change_sent = result.change_sent || job->result.change_sent;
    job->result = result;
    job->done = true;
    job->progress.notify_all();
}

}   // namespace

std::string profile_text(const KerberosConfig& config) {
    std::string text =
        "[libdefaults]\n"
        " default_realm = " +
        config.realm +
        "\n"
        " dns_lookup_kdc = false\n"
        " dns_lookup_realm = false\n"
        " dns_canonicalize_hostname = false\n"
        " rdns = false\n"
        " udp_preference_limit = 1\n"
        " noaddresses = true\n"
        " allow_weak_crypto = false\n"
        "[realms]\n " +
        config.realm + " = {\n";
    // Every KDC named is taken as a primary one: an answer from another
    // is what makes libkrb5 ask a primary again, found through DNS.
    for (const Endpoint& kdc : config.kdcs)
        text += "  kdc = " + kdc.text() + "\n  primary_kdc = " + kdc.text() + "\n";
    text += "  kpasswd_server = " + config.kpasswd_server.text() + "\n }\n";
    return text;
}

namespace {

std::shared_ptr<Job> job_for(const KerberosConfig& config, const std::string& principal,
                             const std::string& password) {
    auto job = std::make_shared<Job>();
    job->config = config;
    job->principal = principal;
    job->password.reserve(password.size() + 1);
    job->password = password;
    return job;
}

// Runs the job on its worker and waits for it, each wait bounded.
Exchange run(const std::shared_ptr<Job>& job) {
    std::unique_lock<std::mutex> lock(job->mutex);
    job->deadline = Clock::now() + job->kdc_wait();
    try {
        std::thread(work, job).detach();
    } catch (const std::system_error&) {
        return Exchange{};
    }
    while (!job->done) {
        const Clock::time_point deadline = job->deadline;
        if (job->progress.wait_until(lock, deadline) == std::cv_status::timeout && !job->done &&
            job->deadline <= Clock::now()) {
            Exchange given_up;
            given_up.started = true;
            given_up.change_sent = job->result.change_sent;
            given_up.timed_out = true;
            return given_up;
        }
    }
    return job->result;
}

}   // namespace

Exchange exchange(const KerberosConfig& config, const std::string& principal, const std::string& password,
                  const std::string* new_password) {
    auto job = job_for(config, principal, password);
    if (new_password) {
        job->change = true;
        job->new_password.reserve(new_password->size() + 1);
        job->new_password = *new_password;
    }
    return run(job);
}

krb5_error_code principal_state(const KerberosConfig& config, const std::string& principal) {
    // The password is never used: the hook ends the exchange first.
    auto job = job_for(config, principal, "unused");
    job->ask_only = true;
    const Exchange e = run(job);
    if (!e.started || e.timed_out) return KRB5_KDC_UNREACH;
    return e.login;
}

}   // namespace nwcalls::krb
