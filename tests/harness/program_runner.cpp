// The child-process runner behind RunProgram.
#include "program_runner.h"

#include <crypt.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <win16_host.h>

#include "app/startup.h"
#include "app/state.h"
#include "resources.h"

namespace {

// Runs a program in a forked child under the headless Win16 host, drives it with scripted steps
// and brings the outcome back to the test. RunInChild forks; the child goes into run_child, whose
// idle hook runs one step at a time, and the Script methods act on the child's own windows. What
// they find travels as lines through the report pipe, while stderr has a second pipe. The parent
// drains both in collect, reaps the child and lets parse_report fill the RunResult. The statics
// here are set after the fork, so Script's reports work only inside a step or the entry function.
int s_report_fd = -1;   // the child's end of the report pipe
Script s_script;

// Reports travel as lines: "F text" for a failed check, "N key\ttext" for
// a note; newlines inside are sent as "\x01".
void send_line(char kind, const std::string& body) {
    std::string line(1, kind);
    line += ' ';
    for (char c : body)
        line += (c == '\n') ? '\x01' : c;
    line += '\n';
    // write may take only part of the line, so the loop resumes at done. On an error the rest of
    // the line is dropped.
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(s_report_fd, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Upper-cases the class name so that callers can compare with "STATIC" or "BUTTON" however the
// class was registered. The cast to unsigned char matters because toupper is undefined for
// negative values.
std::string class_of(HWND hwnd) {
    char name[64] = {};
    GetClassName(hwnd, name, sizeof name);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Puts the bar between parts only: "Yes" and "No" give "Yes|No", and an empty list gives an empty
// string.
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "|" : "") + parts[i];
    return out;
}

// Never returns, so the child cannot fall through into the parent's half of RunInChild. The order
// counts: environment and limits are in place before the host starts, and the idle hook before the
// program runs.
[[noreturn]] void run_child(const RunOptions& options, std::vector<Step>& steps,
                            const std::function<void(Script&)>& entry, int report_fd, int stderr_fd) {
    s_report_fd = report_fd;
    dup2(stderr_fd, STDERR_FILENO);
    // Unset rather than left alone, so that a value inherited from the test's environment does not
    // reach the program.
    if (options.config_path.empty())
        unsetenv("NWCALLS_CONFIG");
    else
        setenv("NWCALLS_CONFIG", options.config_path.c_str(), 1);
    if (!options.state_dir.empty()) {
        setenv("XDG_STATE_HOME", options.state_dir.c_str(), 1);
        // The demo network, not a description of the user's or the machine's.
        setenv("XDG_CONFIG_HOME", (options.state_dir + "/no-config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (options.state_dir + "/no-config").c_str(), 1);
    }

    if (options.file_size_limit > 0) {
        signal(SIGXFSZ, SIG_IGN);   // a write past the limit then fails with EFBIG
        // The limit covers regular files, not pipes, so reports and stderr still get through.
        rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    HeadlessSetScreenSize(options.screen_width, options.screen_height);
    if (!Win16Start(Win16Host::Headless)) {
        send_line('F', std::string("the headless host did not start: ") + Win16StartError());
        // _exit skips the exit handlers and static destructors that the fork copied from the test
        // process. The parent sees status 98 next to the failure line.
        _exit(98);
    }
    if (options.resources) Win16SetModuleResources(&ProgramResources());
    if (options.next_gdi_handle != 0) Win16SetNextGdiHandle(options.next_gdi_handle);

    // Statics, because the hook's lambda captures nothing. The pointer stays valid since this
    // function, and with it the caller's vector, lasts until the process ends.
    static size_t next = 0;
    static std::vector<Step>* script_steps = &steps;
    HeadlessSetIdleHook([] {
        if (next >= script_steps->size()) return false;
        // Sent before the step runs, so a step that ends the program still counts: if the second
        // of three does, steps_run is 2. The index also moves on before the call, so a step that
        // opens a nested message loop gets the next step run inside it, not itself again.
        send_line('S', std::to_string(next + 1));
        (*script_steps)[next++](s_script);
        return true;
    });
    nwcalls::trace_enable(true);
    // An entry function takes the place of Start, and returning from it ends the child with status
    // 0.
    if (entry) {
        entry(s_script);
        std::exit(0);
    }
    Start();
}

// Reads the child's two pipes until both close or the time is up.
bool collect(int report_fd, int stderr_fd, int timeout_seconds, std::string& report, std::string& err) {
    // One deadline for the whole run: each poll gets only the time left, so a child that keeps
    // writing cannot extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    // Both pipes are watched together. Reading one to its end first could leave the child blocked
    // on the other once that is full.
    pollfd fds[2] = {{report_fd, POLLIN, 0}, {stderr_fd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) return false;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as ready too, because a closed pipe with nothing left in it may
            // report that alone; the read then returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                // poll ignores negative descriptors, so the closed pipe drops out while the other
                // is still read.
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? report : err).append(buffer, static_cast<size_t>(n));
        }
    }
    return true;
}

// Undoes send_line: the kind is the first character and the body starts at index 2, after the
// space. Step numbers only rise, so the last S line leaves the count of steps begun.
void parse_report(const std::string& report, RunResult& result) {
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        for (char& c : line)
            if (c == '\x01') c = '\n';
        if (line.size() < 2) continue;
        std::string body = line.substr(2);
        if (line[0] == 'F') result.failures.push_back(body);
        if (line[0] == 'S') result.steps_run = std::atoi(body.c_str());
        if (line[0] == 'N') {
            // Only the first tab separates, so a value may hold tabs but a key may not:
            // "title\ta\tb" gives the key "title" and the value "a\tb".
            size_t tab = body.find('\t');
            result.notes.emplace(body.substr(0, tab), tab == std::string::npos ? "" : body.substr(tab + 1));
        }
    }
}

}   // namespace

std::string AlertView::text() const {
    return join(lines);
}
std::string AlertView::caption_text() const {
    return join(captions);
}

// A missing key and a note with an empty value both give an empty string; all() tells them apart.
std::string RunResult::first(const std::string& key) const {
    auto it = notes.find(key);
    return it == notes.end() ? "" : it->second;
}

std::vector<std::string> RunResult::all(const std::string& key) const {
    std::vector<std::string> values;
    for (auto [it, end] = notes.equal_range(key); it != end; ++it)
        values.push_back(it->second);
    return values;
}

// A failure is only reported; the step carries on after it.
void Script::check(bool ok, const std::string& what) {
    if (!ok) send_line('F', what);
}

void Script::note(const std::string& key, const std::string& value) {
    send_line('N', key + "\t" + value);
}

HWND Script::top() const {
    return HeadlessTopWindow();
}

// Reads the top window as an alert if it is a popup other than the main window; otherwise the view
// comes back untouched. Lines and captions follow the order of the child windows.
AlertView Script::alert() const {
    AlertView view;
    HWND box = top();
    if (box == 0 || box == MainWindow || (GetWindowStyle(box) & WS_POPUP) == 0) return view;
    view.shown = true;
    HWND focus = GetFocus();
    int buttons = 0;
    for (HWND child = GetWindow(box, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
        std::string cls = class_of(child);
        // The low four bits hold the kind of static, so other style bits do not hide an icon.
        if (cls == "STATIC" && (GetWindowStyle(child) & 0x0F) == SS_ICON)
            view.icon = true;
        else if (cls == "STATIC")
            view.lines.push_back(text(child));
        else if (cls == "BUTTON") {
            ++buttons;
            view.captions.push_back(text(child));
            // Counted from 1, the same numbering click_alert_button takes.
            if (child == focus) view.focused_button = buttons;
        }
    }
    return view;
}

// The extra byte is for the terminator, which GetWindowText writes but does not count: "OK" needs
// a buffer of 3, and the string is then cut back to 2.
std::string Script::text(HWND hwnd) const {
    int length = GetWindowTextLength(hwnd);
    std::string s(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    int got = GetWindowText(hwnd, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<size_t>(got > 0 ? got : 0));
    return s;
}

std::string Script::focus() const {
    HWND f = GetFocus();
    if (f == 0) return "none";
    const std::pair<HWND, const char*> kept[] = {
        {ChangeButton, "ChangeButton"},
        {DoneButton, "DoneButton"},
        {OldPasswordEdit, "OldPasswordEdit"},
        {NewPasswordEdit, "NewPasswordEdit"},
        {RetypePasswordEdit, "RetypePasswordEdit"},
        {UserNameLabel, "UserNameLabel"},
        {ServerList, "ServerList"},
    };
    for (const auto& [hwnd, name] : kept)
        if (hwnd != 0 && hwnd == f) return name;
    // The help button is looked up by its ID in the main window, as it is not among the handles
    // above.
    if (MainWindow != 0 && f == GetDlgItem(MainWindow, kHelpButtonId)) return "HelpButton";
    return "other";
}

HWND Script::main() const {
    return MainWindow;
}
HWND Script::control(WORD id) const {
    return MainWindow != 0 ? GetDlgItem(MainWindow, id) : 0;
}

// Each row is read into 64 bytes, so its text must fit in 63 characters and the terminator. A
// negative count, the list box's error value, gives no rows.
std::vector<std::string> Script::list_rows() const {
    std::vector<std::string> rows;
    int count = static_cast<int>(SendMessage(ServerList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char buffer[64] = {};
        SendMessage(ServerList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        rows.emplace_back(buffer);
    }
    return rows;
}

std::vector<bool> Script::list_selection() const {
    std::vector<bool> selected;
    int count = static_cast<int>(SendMessage(ServerList, LB_GETCOUNT, 0, 0));
    // LB_GETSEL is positive for a selected row; zero and the negative error value both count as
    // not selected.
    for (int i = 0; i < count; ++i)
        selected.push_back(SendMessage(ServerList, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0);
    return selected;
}

COLORREF Script::pixel(int x, int y) const {
    return HeadlessScreenPixel(x, y);
}
WORD Script::cursor() const {
    return HeadlessCursor();
}
void Script::screenshot(const std::string& path) const {
    HeadlessScreenshot(path.c_str(), 0);
}

std::vector<nwcalls::TraceEntry> Script::calls(const std::string& operation) const {
    return operation.empty() ? nwcalls::trace_entries() : nwcalls::trace_entries(operation);
}

void Script::key(UINT vk) {
    HeadlessKeyPress(vk);
}
void Script::shift_key(UINT vk) {
    HeadlessShiftKeyPress(vk);
}
void Script::type(const std::string& latin1) {
    HeadlessType(latin1.c_str());
}

// Types into whatever has the focus, so the old password field must have it first; the tabs rely
// on the dialog's tab order. The focus ends in the last field.
void Script::fill_passwords(const std::string& old_password, const std::string& new_password,
                            const std::string& retyped) {
    type(old_password);
    key(VK_TAB);
    type(new_password);
    key(VK_TAB);
    type(retyped);
}

// In screen coordinates, which the headless mouse calls are given. Halves are dropped: edges 10
// and 31 give 20.
POINT Script::centre(HWND hwnd) const {
    RECT r;
    GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Script::click(HWND hwnd) {
    POINT p = centre(hwnd);
    HeadlessClick(p.x, p.y);
}

// Leaves the button down. With move_to and release_at a step can drag off a control and let go
// elsewhere.
void Script::press(HWND hwnd) {
    POINT p = centre(hwnd);
    HeadlessMouseMove(p.x, p.y);
    HeadlessMouseDown(p.x, p.y);
}

void Script::release_at(int x, int y) {
    HeadlessMouseMove(x, y);
    HeadlessMouseUp(x, y);
}

void Script::move_to(int x, int y) {
    HeadlessMouseMove(x, y);
}

// Returns straight after the click, which may have closed the alert whose children are being
// walked. A number with no button is reported as a failed check.
void Script::click_alert_button(int number) {
    int seen = 0;
    for (HWND child = GetWindow(top(), GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
        if (class_of(child) != "BUTTON") continue;
        if (++seen == number) {
            click(child);
            return;
        }
    }
    check(false, "the alert has no button " + std::to_string(number));
}

RunResult RunProgram(const RunOptions& options, std::vector<Step> steps) {
    return RunInChild(options, nullptr, std::move(steps));
}

RunResult RunInChild(const RunOptions& options, std::function<void(Script&)> entry, std::vector<Step> steps) {
    RunResult result;
    int report[2], err[2];
    if (pipe(report) != 0 || pipe(err) != 0) {
        result.failures.push_back("pipe failed");
        return result;
    }
    // Buffered output would otherwise be copied by the fork and could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        close(err[0]);
        run_child(options, steps, entry, report[1], err[1]);
    }
    // The parent must give up its write ends, or the pipes would never reach end of file and
    // collect would wait out the whole timeout.
    close(report[1]);
    close(err[1]);
    std::string report_text;
    bool finished = collect(report[0], err[0], options.timeout_seconds, report_text, result.stderr_text);
    close(report[0]);
    close(err[0]);
    if (!finished) {
        // Killing the child keeps the waitpid below from hanging. Reports that arrived before the
        // timeout are still parsed.
        kill(pid, SIGKILL);
        result.failures.push_back("the program did not end within " + std::to_string(options.timeout_seconds) +
                                  " s");
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, the kill above included, has no exit code and gets -1.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    parse_report(report_text, result);
    return result;
}

// Makes a yescrypt hash with the library's default cost and a random salt, so the same password
// gives a different hash each time. Empty when either step fails.
std::string HashPassword(const std::string& password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt) == nullptr) return "";
    // The hash points into this struct, so the return copies it into a string before the struct
    // goes.
    crypt_data data{};
    const char* hash = crypt_rn(password.c_str(), salt, &data, sizeof data);
    return hash != nullptr ? hash : "";
}

// ADD_FAILURE does not stop the test, so each failure is listed. The program's stderr is added
// only when there is one to explain.
void ExpectNoFailures(const RunResult& run) {
    for (const std::string& failure : run.failures)
        ADD_FAILURE() << failure;
    if (!run.failures.empty() && !run.stderr_text.empty()) ADD_FAILURE() << "program stderr:\n" << run.stderr_text;
}
