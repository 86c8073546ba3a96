// The seven operations of the client library, and our case-folding
// extension, over the requester. Each
// checks its arguments, writes its out-arguments within their sizes, and
// leaves a trace entry.
#include <cstring>
#include <string_view>

#include "nwcalls.h"
#include "requester.h"
#include "text.h"
#include "trace.h"

using nwcalls::Connection;
using nwcalls::requester;
using nwcalls::Requester;
using nwcalls::TraceEntry;

namespace {

// Implements the C entry points by turning a handle into a Connection and passing the work to that
// connection's Transport. NWCALLSINIT has to succeed first, since until then the requester holds
// no connections and handle or name lookups fail. Each call fills a TraceEntry as it learns more,
// and every return goes through traced(), which records the entry with the code and passes the
// code on. Out-arguments are written only once the checks before them have passed.
constexpr std::uint32_t kScanStart = 0xFFFFFFFF;

TraceEntry entry_for(const char* operation, NWCONN_HANDLE handle = 0, NWOBJ_TYPE type = 0) {
    TraceEntry entry;
    entry.operation = operation;
    entry.handle = handle;
    entry.type = type;
    return entry;
}

// Takes its own copy of the entry, so fields must be set before the call. The code comes back
// unchanged whether tracing is on or off.
NWCCODE traced(TraceEntry entry, NWCCODE code) {
    if (nwcalls::trace_enabled()) {
        entry.code = code;
        nwcalls::trace_record(std::move(entry));
    }
    return code;
}

// The connection behind a handle when it answers; code says why not.
Connection* answering(NWCONN_HANDLE handle, NWCCODE& code) {
    Connection* c = requester().connection(handle);
    // The null test comes first because answers() dereferences the connection. An unknown handle
    // is thus told apart from a known one that is dropped, not attached in use or whose transport
    // is not in use.
    code = c == nullptr ? NWE_INVALID_CONNECTION : Requester::answers(*c) ? NWE_OK : NWE_CONN_DROPPED;
    return code == NWE_OK ? c : nullptr;
}

// The login name's object id on that connection's server, 0 when its
// bindery does not list it.
NWOBJ_ID login_id(Connection& c) {
    nwcalls::ScannedObject user;
    // Position 0 asks for the first match. Any failure becomes id 0, as for servers that have no
    // bindery to scan.
    if (c.transport->scan_object(requester().login(), OT_USER, 0, user) != NWE_OK) return 0;
    return user.id;
}

}   // namespace

// Both arguments are ignored. start() clears the old connections first, so a repeated call
// rebuilds them, and after a failed one earlier handles give NWE_INVALID_CONNECTION.
NWCCODE NWCALLSINIT(void*, void*) {
    return traced(entry_for("NWCALLSINIT"), requester().start());
}

NWCCODE NWGETCONNECTIONNUMBER(NWCONN_HANDLE conn, NWCONN_NUM* connNumber) {
    TraceEntry entry = entry_for("NWGETCONNECTIONNUMBER", conn);
    if (connNumber == nullptr) return traced(entry, NWE_PARAM_INVALID);
    NWCCODE code;
    if (answering(conn, code) == nullptr) return traced(entry, code);
    *connNumber = conn;   // the workstation's connection number is its handle: stable for the run
    return traced(entry, NWE_OK);
}

NWCCODE NWGETCONNECTIONINFORMATION(NWCONN_HANDLE conn, NWCONN_NUM connNumber, char* objectName,
                                   NWOBJ_TYPE* objectType, NWOBJ_ID* objectID, std::uint8_t* loginTime) {
    TraceEntry entry = entry_for("NWGETCONNECTIONINFORMATION", conn);
    NWCCODE code;
    Connection* c = answering(conn, code);
    if (c == nullptr) return traced(entry, code);
    // The number must be the one NWGETCONNECTIONNUMBER gives for this handle, which is the handle
    // itself.
    if (connNumber != conn) return traced(entry, NWE_CONN_NUMBER_INVALID);
    if (requester().login().empty()) return traced(entry, NWE_NOT_LOGGED_IN);
    entry.name = requester().login();
    nwcalls::copy_name(requester().login(), objectName, NW_MAX_OBJECT_NAME_LEN);
    if (objectType != nullptr) *objectType = OT_USER;
    // Costs a scan on the server, so it is made only when asked for. An id of 0 does not fail the
    // call.
    if (objectID != nullptr) *objectID = login_id(*c);
    // Copies raw bytes without a terminator, so the caller's buffer needs room for
    // NW_LOGIN_TIME_LEN of them. The time is that of the requester's start.
    if (loginTime != nullptr) std::memcpy(loginTime, requester().login_time().data(), NW_LOGIN_TIME_LEN);
    return traced(entry, NWE_OK);
}

// The scan id counts the objects returned so far; kScanStart begins anew.
NWCCODE NWSCANOBJECT(NWCONN_HANDLE conn, const char* searchName, NWOBJ_TYPE searchType, NWOBJ_ID* scanID,
                     char* objectName, NWOBJ_TYPE* objectType, std::uint8_t* hasPropertiesFlag,
                     std::uint8_t* objectFlags, std::uint8_t* objectSecurity) {
    TraceEntry entry = entry_for("NWSCANOBJECT", conn, searchType);
    if (searchName == nullptr || scanID == nullptr) return traced(entry, NWE_PARAM_INVALID);
    entry.name = searchName;
    NWCCODE code;
    Connection* c = answering(conn, code);
    if (c == nullptr) return traced(entry, code);
    // A scan begun with 0xFFFFFFFF asks for position 0 and leaves 1 in scanID, so the next call
    // asks for position 1. Passing 0 also starts at the first object.
    std::uint32_t position = *scanID == kScanStart ? 0 : *scanID;
    // Position 0xFFFFFFFE would store 0xFFFFFFFF as the next id, which is kScanStart, and the
    // caller's loop would begin again instead of ending.
    if (position == kScanStart - 1) return traced(entry, NWE_NO_MORE_ENTRIES);
    nwcalls::ScannedObject found;
    code = c->transport->scan_object(searchName, searchType, position, found);
    // Leaves scanID and the other out-arguments as they were, so a repeated call asks for the same
    // position.
    if (code != NWE_OK) return traced(entry, code);
    *scanID = position + 1;
    entry.found = found.name;
    nwcalls::copy_name(found.name, objectName, NW_MAX_OBJECT_NAME_LEN);
    if (objectType != nullptr) *objectType = found.type;
    if (hasPropertiesFlag != nullptr) *hasPropertiesFlag = found.has_properties;
    if (objectFlags != nullptr) *objectFlags = found.flags;
    if (objectSecurity != nullptr) *objectSecurity = found.security;
    return traced(entry, NWE_OK);
}

NWCCODE NWGETCONNECTIONHANDLE(const char* serverName, std::uint16_t, NWCONN_HANDLE* conn,
                              std::uint16_t* reserved2) {
    TraceEntry entry = entry_for("NWGETCONNECTIONHANDLE");
    if (serverName == nullptr || conn == nullptr) return traced(entry, NWE_PARAM_INVALID);
    entry.name = serverName;
    NWCONN_HANDLE handle = requester().handle_of(serverName);
    // handle_of() passes over dropped connections but does not ask whether the others answer, so a
    // handle given out here may still be reported as not in use by NWISIDINUSE.
    if (handle == 0) return traced(entry, NWE_SERVER_NOT_FOUND);
    *conn = handle;
    if (reserved2 != nullptr) *reserved2 = 0;
    entry.handle = handle;
    return traced(entry, NWE_OK);
}

// A connection marked to drop goes right after it has answered "in use":
// from then on the handle lookup fails for it, as when the workstation has
// lost the server since start-up.
NWCCODE NWISIDINUSE(NWCONN_HANDLE conn) {
    TraceEntry entry = entry_for("NWISIDINUSE", conn);
    Connection* c = requester().connection(conn);
    // The result is a yes or no rather than a completion code: an unknown handle and a connection
    // that does not answer both give 0.
    if (c == nullptr || !Requester::answers(*c)) return traced(entry, 0);
    // Set after the test above, so this call still returns 1 and the next returns 0. The
    // connection keeps its slot, so other handles do not shift and later operations on this one
    // report NWE_CONN_DROPPED.
    if (c->drops_after_start) c->dropped = true;
    return traced(entry, 1);
}

NWCCODE NWCHANGEOBJECTPASSWORD(NWCONN_HANDLE conn, const char* objectName, NWOBJ_TYPE objectType,
                               const char* oldPassword, const char* newPassword) {
    TraceEntry entry = entry_for("NWCHANGEOBJECTPASSWORD", conn, objectType);
    if (objectName == nullptr || oldPassword == nullptr || newPassword == nullptr) {
        return traced(entry, NWE_PARAM_INVALID);
    }
    entry.name = objectName;
    // The trace learns only whether each password is empty, not its text.
    entry.old_password_empty = oldPassword[0] == '\0';
    entry.new_password_empty = newPassword[0] == '\0';
    NWCCODE code;
    Connection* c = answering(conn, code);
    if (c == nullptr) return traced(entry, code);
    // The transport's own code is both traced and returned, with no translation here.
    return traced(entry, c->transport->change_password(objectName, objectType, oldPassword, newPassword));
}

NWCCODE NWGETPASSWORDCASEFOLDING(NWCONN_HANDLE conn, std::uint8_t* folds) {
    TraceEntry entry = entry_for("NWGETPASSWORDCASEFOLDING", conn);
    if (folds == nullptr) return traced(entry, NWE_PARAM_INVALID);
    // Looks the connection up without answering(), so the question can be put even to a dropped
    // connection: folding is asked of the transport, and only an unknown handle is refused.
    Connection* c = requester().connection(conn);
    if (c == nullptr) return traced(entry, NWE_INVALID_CONNECTION);
    *folds = c->transport->folds_password_case() ? 1 : 0;
    return traced(entry, NWE_OK);
}
