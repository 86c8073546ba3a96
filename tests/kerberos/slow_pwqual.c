/* A password-quality module for the test realm's kadmind that makes every
 * password change wait before it is carried out: a password service still
 * at work on a change long after the request reached it. The wait, in
 * milliseconds, comes from KELVORA_PWQUAL_DELAY_MS in kadmind's
 * environment. It refuses nothing. */
#include <krb5/pwqual_plugin.h>
#include <stdlib.h>
#include <time.h>

static krb5_error_code slow_check(krb5_context context, krb5_pwqual_moddata data, const char* password,
                                  const char* policy_name, krb5_principal princ, const char** languages) {
    (void)context;
    (void)data;
    (void)password;
    (void)policy_name;
    (void)princ;
    (void)languages;
    const char* setting = getenv("KELVORA_PWQUAL_DELAY_MS");
    long ms = setting ? atol(setting) : 0;
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (ms > 0 && nanosleep(&wait, &wait) != 0) {
    }
    return 0;
}

krb5_error_code pwqual_slow_initvt(krb5_context context, int maj_ver, int min_ver, krb5_plugin_vtable vtable);

krb5_error_code pwqual_slow_initvt(krb5_context context, int maj_ver, int min_ver, krb5_plugin_vtable vtable) {
    (void)context;
    (void)min_ver;
    if (maj_ver != 1) return KRB5_PLUGIN_VER_NOTSUPP;
    krb5_pwqual_vtable vt = (krb5_pwqual_vtable)vtable;
    vt->name = "slow";
    vt->check = slow_check;
    return 0;
}
