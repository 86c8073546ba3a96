// Provisions the test run's Active Directory domain template, once, before
// the domain tests copy it. A machine that cannot run a domain controller
// gets a message and no template: the domain tests then skip.
#include <cstdio>
#include <string>

#include "samba_domain.h"

int main() {
    const std::string why = kelvora_test::samba_unavailable();
    if (!why.empty()) {
        std::printf("no Active Directory domain on this machine: %s\n", why.c_str());
        return 0;
    }
    std::string error;
    if (!kelvora_test::provision_template(kelvora_test::template_dir(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("domain template in %s\n", kelvora_test::template_dir().c_str());
    return 0;
}
