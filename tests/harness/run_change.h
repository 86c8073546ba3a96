// A password change through the real program, as a user makes one: the
// passwords typed, Enter in the retype field, the report read and answered.
// For the tests of the program on real servers of every kind.
#pragma once

#include <string>
#include <vector>

#include "program_runner.h"

namespace kelvora_test {

// How the report is answered: OK ends the program, Try Again goes back to
// the window (whose focus is then noted, and Escape ends it).
enum class Answer { Ok, TryAgain };

struct ChangeRun {
    Answer answer = Answer::Ok;
    Step before{};              // runs once start-up is over, before anything is typed
    int timeout_seconds = 40;   // for the whole run
};

// Types the old password, Tab, the new one, Tab, the new one again and
// presses Enter in the retype field.
void type_change(Script& s, const std::string& old_password, const std::string& new_password);

// Runs the program on the description, a file of its own with a state
// folder of its own, and changes the password. Notes each "row" of the
// server list, the "report" (its lines as report() joins them), its
// "captions", each "change" that reached the library ("NAME 0xCODE"), and,
// should the program go on after the report, "after focus" and "after
// alert" ("yes" or "no"). After OK nothing more is typed: a program that
// went on would end with the headless host's "no more input" status.
RunResult run_change(const std::string& description, const std::string& old_password,
                     const std::string& new_password, const ChangeRun& how = {});

// The report as the alert box shows it: one line per server, each ending in
// "|", so the last line is empty.
std::string report(const std::vector<std::string>& lines);

}   // namespace kelvora_test
