// ChangePassword and the lines of its report.
#include "netware/password_change.h"

#include <array>

#include "app/state.h"
#include "netware/secret.h"
#include "netware/text.h"
#include "ui/alert_box.h"

namespace {

struct CodeLine {
    std::uint8_t low_byte;
    const char* text;
};

constexpr std::array<CodeLine, 8> kCodeLines{{
    {0x00, "Password Changed on "},
    {0xD7, "Password Already Used on "},
    {0xD8, "Password Too Short on "},
    {0xF0, "Wildcard's Are Invalid on "},
    {0xF8, "You Do Not Have Proper Access on "},
    {0xFC, "User Is Not Valid on "},
    {0xFE, "Bindery Is Locked on "},
    {0xFF, "Invalid Password on "},
}};

constexpr ChangeOutcome kTryAgain = 2;

void set_arrow() {
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
}
void set_wait() {
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
}

// What the library is handed: the user's name trimmed and upper-cased; the
// passwords upper-cased for a server that folds case as NetWare does, and
// exactly as typed for one that does not (a directory server).
struct ChangeRequest {
    std::string object_name;
    SecretText typed_old, typed_new, typed_retype;
    SecretText folded_old, folded_new;

    void wipe() {
        for (SecretText* t : {&typed_old, &typed_new, &typed_retype, &folded_old, &folded_new})
            t->wipe();
    }
};

void read_request(ChangeRequest& r) {
    SecretText label;
    label.read_from(UserNameLabel);
    for (char c : TrimBlanks(label.view()))
        r.object_name += UpperCaseByte(c);
    r.typed_old.read_from(OldPasswordEdit);
    r.typed_new.read_from(NewPasswordEdit);
    r.typed_retype.read_from(RetypePasswordEdit);
    r.folded_old.assign_transformed(r.typed_old, UpperCaseByte);
    r.folded_new.assign_transformed(r.typed_new, UpperCaseByte);
}

// Whether the server behind the connection folds passwords to upper case;
// one the library cannot tell about is taken to, as NetWare servers do.
bool folds_case(NWCONN_HANDLE handle) {
    std::uint8_t folds = 1;
    if (NWGETPASSWORDCASEFOLDING(handle, &folds) != 0) return true;
    return folds != 0;
}

bool takes_part(const ServerEntry& entry) {
    return entry.attached != 0 && SendMessage(ServerList, LB_GETSEL, entry.row, 0) > 0;
}

// Changes the password on one server and returns whether it failed. The
// change never goes over another server's connection: a server whose
// handle can no longer be found gets a line of its own.
bool change_on(ServerEntry& entry, const ChangeRequest& r) {
    NWCONN_HANDLE handle = 0;
    if (NWGETCONNECTIONHANDLE(entry.name.c_str(), 0, &handle, nullptr) != 0 || handle == 0) {
        entry.result_line = NotAttachedLine(entry.name);
        return true;
    }
    const bool folds = folds_case(handle);
    const SecretText& old_password = folds ? r.folded_old : r.typed_old;
    const SecretText& new_password = folds ? r.folded_new : r.typed_new;
    NWCCODE code =
        NWCHANGEOBJECTPASSWORD(handle, r.object_name.c_str(), OT_USER, old_password.c_str(), new_password.c_str());
    entry.result_line = ResultLine(code, entry.name);
    return (code & 0xFF) != 0;
}

// After Try Again, the servers already changed are no longer selected, so
// that a second Change goes only where the first one failed (sending it
// again to a changed server would only be refused: its old password is
// gone). The user can select them again.
void deselect_changed(const std::array<bool, kServerCount>& changed) {
    for (int i = 0; i < kServerCount; ++i)
        if (changed[i]) SendMessage(ServerList, LB_SETSEL, FALSE, ServerTable[i].row);
}

// The library's own codes, read by their full code before the low byte.
struct ExtensionLine {
    NWCCODE code;
    const char* text;
};

constexpr std::array<ExtensionLine, 3> kExtensionLines{{
    // The library could not learn whether the change was made: the line
    // claims neither.
    {NWE_OUTCOME_UNKNOWN, "Password May Have Changed on "},
    // Refused by a rule that is neither length nor history.
    {NWE_PASSWORD_TOO_SIMPLE, "Password Too Simple on "},
    // Refused by a rule the library cannot tell: the line names none.
    {NWE_PASSWORD_NOT_ACCEPTED, "Password Not Accepted on "},
}};

}   // namespace

std::string ResultLine(NWCCODE code, const std::string& server_name) {
    for (const ExtensionLine& line : kExtensionLines)
        if (line.code == code) return line.text + server_name;
    std::uint8_t low = code & 0xFF;
    for (const CodeLine& line : kCodeLines)
        if (line.low_byte == low) return line.text + server_name;
    return "Old Password is Incorrect on " + server_name + " " + std::to_string(low);
}

std::string NotAttachedLine(const std::string& server_name) {
    return "Workstation Is No Longer Attached to " + server_name;
}

ChangeOutcome ChangePassword() {
    // A. Precondition: somebody to change the password for.
    if (GetWindowTextLength(UserNameLabel) == 0) {
        AlertBox(kIconExclamation, "You must select a user !", 1, "OK");
        SetFocus(UserNameLabel);
        return 0;
    }

    // B. Preparation.
    set_wait();
    ChangeRequest request;
    read_request(request);
    bool failed = false;

    // C. The retype check compares the texts as typed: case counts.
    if (request.typed_new.view() != request.typed_retype.view()) {
        set_arrow();
        AlertBox(kIconExclamation, "    The New Password Has|Not Been Retyped Correctly", 1, "OK");
        SetFocus(NewPasswordEdit);
        return 2;
    }

    // D. The change, server by server, in entry order. A failure on one
    // server does not stop the others.
    std::array<bool, kServerCount> took_part{}, changed{};
    for (int i = 0; i < kServerCount; ++i) {
        ServerEntry& entry = ServerTable[i];
        if (!takes_part(entry)) continue;
        took_part[i] = true;
        changed[i] = !change_on(entry, request);
        if (!changed[i]) failed = true;
    }

    // E. The report, one line per server that took part.
    std::string report;
    for (int i = 0; i < kServerCount; ++i)
        if (took_part[i]) report += ServerTable[i].result_line + "|";
    request.wipe();   // nothing of the passwords outlives the change
    set_arrow();
    if (failed) {
        ChangeOutcome chosen = AlertBox(kIconNone, report.c_str(), 1, "OK | Try Again");
        if (chosen == kTryAgain) deselect_changed(changed);
        SetFocus(OldPasswordEdit);
        return chosen;
    }
    return AlertBox(kIconNone, report.c_str(), 1, "OK");
}
