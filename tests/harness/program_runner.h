// Runs the real program, from its real start-up code, in a child process on
// the headless host. A script of steps runs whenever the program waits for
// input: each step looks at what the program shows, notes or checks it, and
// gives the next input. The parent gets the exit status, the notes and the
// failed checks.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nwcalls_trace.h>
#include <win16.h>
#include "temp_dir.h"

struct RunOptions {
    std::string config_path;   // NWCALLS_CONFIG; empty: the variable is unset (the demo network)
    std::string state_dir;     // XDG_STATE_HOME for the child
    int screen_width = 800;
    int screen_height = 600;
    bool resources = true;      // the program's embedded pictures and icon
    WORD next_gdi_handle = 0;   // 0: the layer's own choice
    int timeout_seconds = 60;
    long file_size_limit = 0;   // >0: no file may grow past this many bytes (a full disk)
};

// What a user sees of the alert box that is up.
struct AlertView {
    bool shown = false;
    bool icon = false;
    std::vector<std::string> lines;
    std::vector<std::string> captions;
    int focused_button = 0;             // 1-based, 0 when none of its buttons has the focus
    std::string text() const;           // the lines joined with "|"
    std::string caption_text() const;   // the captions joined with "|"
};

class Script {
public:
    // Checks and notes go to the parent.
    void check(bool ok, const std::string& what);
    void note(const std::string& key, const std::string& value);

    // Looking.
    HWND top() const;
    AlertView alert() const;
    std::string text(HWND hwnd) const;
    std::string focus() const;   // the kept control's name, "none", or "other"
    HWND main() const;
    HWND control(WORD id) const;
    std::vector<std::string> list_rows() const;
    std::vector<bool> list_selection() const;
    COLORREF pixel(int x, int y) const;
    WORD cursor() const;
    void screenshot(const std::string& path) const;

    // What reached the client library since the program started (never
    // passwords), for one operation or all.
    std::vector<nwcalls::TraceEntry> calls(const std::string& operation = "") const;

    // Giving input.
    void key(UINT vk);
    void shift_key(UINT vk);
    void type(const std::string& latin1);
    // Types the old password, Tab, the new one, Tab, the retyped one, as a
    // user fills the three fields from Old Password.
    void fill_passwords(const std::string& old_password, const std::string& new_password,
                        const std::string& retyped);
    void click(HWND hwnd);
    void press(HWND hwnd);   // left button down on the window's middle
    void release_at(int x, int y);
    void move_to(int x, int y);
    void click_alert_button(int number);   // 1-based
    POINT centre(HWND hwnd) const;
};

using Step = std::function<void(Script&)>;

struct RunResult {
    int exit_status = -1;   // -1 when killed by a signal or timed out
    int steps_run = 0;
    std::vector<std::string> failures;
    std::multimap<std::string, std::string> notes;
    std::string stderr_text;
    std::string first(const std::string& key) const;              // the first note of that key, or ""
    std::vector<std::string> all(const std::string& key) const;   // every note of that key, in order
};

RunResult RunProgram(const RunOptions& options, std::vector<Step> steps);

// The same with another entry in the place of the program's start-up, for
// exercising one piece (an alert box, say) on the real layer. The entry
// runs in the child; when it returns, the child ends with status 0.
RunResult RunInChild(const RunOptions& options, std::function<void(Script&)> entry, std::vector<Step> steps);

// For writing network descriptions: a crypt(3) hash of a password.
std::string HashPassword(const std::string& password);

// Adds each failure of a run to the current test, and the child's stderr
// when there were any.
void ExpectNoFailures(const RunResult& run);
