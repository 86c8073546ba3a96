// --help, --version and --check.
#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nwcalls.h>

namespace {

// Goes to standard error after a mistake and to standard output for --help; it ends in a newline,
// so neither caller adds one.
constexpr const char* kUsage = "Usage: kelvora-lite [--check [FILE] | --help | --version]\n";

constexpr const char* kHelp =
    "Change your password on several file servers at once.\n"
    "\n"
    "Without an option the program opens its window on the X11 or Wayland display.\n"
    "\n"
    "  --check [FILE]  check the network description (FILE, else the one found as\n"
    "                  below) and each of its servers: reachable or not, how the\n"
    "                  link is protected, whether the user is there where that can\n"
    "                  be told without a password; no window, no password, nothing\n"
    "                  changed; ends with status 0 only when every server is usable\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n"
    "\n"
    "The network description is the first of:\n"
    "  the file NWCALLS_CONFIG names;\n"
    "  $XDG_CONFIG_HOME/kelvora-lite/network.toml (~/.config/kelvora-lite/network.toml);\n"
    "  kelvora-lite/network.toml in the folders of $XDG_CONFIG_DIRS (/etc/xdg);\n"
    "  the demo network, copied on first use to\n"
    "  $XDG_STATE_HOME/kelvora-lite/network.toml (~/.local/state/kelvora-lite/network.toml).\n"
    "\n"
    "KELVORA_SCALE (1 to 8) shows each of the window's pixels as N x N screen pixels.\n"
    "See kelvora-lite(1).\n";

// Returns the exit status 2 so that a caller can report and return in one statement; 1 stays
// reserved for a failed check.
int usage_error(const char* what, const char* arg) {
    std::fprintf(stderr, "kelvora-lite: %s '%s'\n%s", what, arg, kUsage);
    return 2;
}

// The unused pointer is there to fit the callback NWCHECKNETWORK takes; check passes null for it.
void print_line(const char* text, void*) {
    std::printf("%s\n", text);
}

// The description named on the command line stands for the search, as
// NWCALLS_CONFIG does.
int check(const char* file) {
    // The 1 makes FILE replace a value inherited from the environment; without FILE that value
    // stays in force.
    if (file != nullptr) setenv("NWCALLS_CONFIG", file, 1);
    const NWCCODE code = NWCHECKNETWORK(print_line, nullptr);
    std::fflush(stdout);
    // Any failure becomes 1, because an exit status keeps only the low 8 bits: a code such as
    // 0x8900 would end as 0.
    return code == NWE_OK ? 0 : 1;
}

}   // namespace

int AnswerCommandLine(int argc, char** argv) {
    // Being negative, -1 fails main's status >= 0 test, so start-up goes on.
    if (argc <= 1) return -1;
    const char* option = argv[1];
    if (std::strcmp(option, "--check") == 0) {
        // Tested before the general limit below because only --check takes a value: "--check
        // net.toml" gives argc 3.
        if (argc > 3) return usage_error("too many arguments after", option);
        if (argc == 3 && argv[2][0] == '\0') return usage_error("no file named by", option);
        return check(argc == 3 ? argv[2] : nullptr);
    }
    // Runs before the option is recognised, so "--foo x" is reported as too many arguments, not as
    // an unknown option.
    if (argc > 2) return usage_error("too many arguments after", option);
    if (std::strcmp(option, "--help") == 0) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    if (std::strcmp(option, "--version") == 0) {
        std::printf("kelvora-lite %s\n", KELVORA_VERSION);
        return 0;
    }
    // An empty argument has no leading dash and counts as unexpected.
    return usage_error(option[0] == '-' ? "unknown option" : "unexpected argument", option);
}
