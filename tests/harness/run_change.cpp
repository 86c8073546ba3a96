// A password change through the real program.
#include "run_change.h"

#include "hex_code.h"

namespace kelvora_test {

// Passing the new password twice makes the retyped one match. The fill ends in the retype field,
// so Enter is pressed from there.
void type_change(Script& s, const std::string& old_password, const std::string& new_password) {
    s.fill_passwords(old_password, new_password, new_password);
    s.key(VK_RETURN);
}

// Each step waits for the program to ask for input again, so typing, reading the report and
// looking afterwards are separate steps. The folder goes when this returns, after the run is over.
RunResult run_change(const std::string& description, const std::string& old_password,
                     const std::string& new_password, const ChangeRun& how) {
    ::TempDir dir;
    dir.write("network.toml", description);
    RunOptions options;
    options.config_path = dir.file("network.toml");
    options.state_dir = dir.file("state");
    options.timeout_seconds = how.timeout_seconds;
    std::vector<Step> steps;
    // An empty std::function throws when called, so an unset step is left out.
    if (how.before) steps.push_back(how.before);
    steps.push_back([old_password, new_password](Script& s) {
        for (const std::string& row : s.list_rows())
            s.note("row", row);
        type_change(s, old_password, new_password);
    });
    const Answer answer = how.answer;
    steps.push_back([answer](Script& s) {
        const AlertView alert = s.alert();
        s.check(alert.shown, "the report is up");
        s.note("report", alert.text());
        s.note("captions", alert.caption_text());
        // The calls are noted before the report is answered, since OK ends the program.
        for (const nwcalls::TraceEntry& e : s.calls("NWCHANGEOBJECTPASSWORD"))
            s.note("change", e.name + " " + hex(e.code));
        if (answer == Answer::Ok)
            s.key(VK_RETURN);
        else
            s.click_alert_button(2);
    });
    // Reached only if the program asks for input after the report.
    steps.push_back([answer](Script& s) {
        s.note("after focus", s.focus());
        s.note("after alert", s.alert().shown ? "yes" : "no");
        if (answer == Answer::TryAgain) s.key(VK_ESCAPE);
    });
    return RunProgram(options, steps);
}

// {"a", "b"} gives "a|b|"; no lines give "".
std::string report(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "|";
    return text;
}

}   // namespace kelvora_test
