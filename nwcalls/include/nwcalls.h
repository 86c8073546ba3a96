// The NetWare client library's interface, as the program calls it: seven
// operations, 16-bit completion codes and handles, 8-bit zero-terminated
// texts. 0 is success. The requester behind it holds the workstation's
// connections; which network it talks to comes from the file that the
// environment variable NWCALLS_CONFIG names (the embedded demo network when
// it is not set).
#pragma once

#include <cstdint>

using NWCCODE = std::uint16_t;
using NWCONN_HANDLE = std::uint16_t;
using NWCONN_NUM = std::uint16_t;
using NWOBJ_TYPE = std::uint16_t;
using NWOBJ_ID = std::uint32_t;

// Bindery object types in the byte order the library takes (the bindery
// keeps them high byte first).
inline constexpr NWOBJ_TYPE OT_USER = 0x0100;
inline constexpr NWOBJ_TYPE OT_FILE_SERVER = 0x0400;
inline constexpr NWOBJ_TYPE OT_WILD = 0xFFFF;

// Sizes of the buffers the caller hands in.
inline constexpr int NW_MAX_OBJECT_NAME_LEN = 48;   // bytes, NUL included
inline constexpr int NW_LOGIN_TIME_LEN = 7;         // bytes written of the login-time buffer

// Completion codes the library gives of its own (the server's codes pass
// through unchanged).
inline constexpr NWCCODE NWE_OK = 0x0000;
inline constexpr NWCCODE NWE_REQUESTER_FAILURE = 0x88FF;     // the requester could not start
inline constexpr NWCCODE NWE_INVALID_CONNECTION = 0x8801;    // no such connection handle
inline constexpr NWCCODE NWE_CONN_NUMBER_INVALID = 0x8802;   // not the workstation's number on that connection
inline constexpr NWCCODE NWE_NOT_LOGGED_IN = 0x8803;         // nobody is logged in on that connection
inline constexpr NWCCODE NWE_PARAM_INVALID = 0x8836;         // a required argument is missing
inline constexpr NWCCODE NWE_SERVER_NOT_FOUND = 0x880F;      // no connection to that server
inline constexpr NWCCODE NWE_CONN_DROPPED = 0x88FE;          // the server no longer answers
inline constexpr NWCCODE NWE_TIMEOUT = 0x8870;               // the server did not answer in time
// Our own code: a password change was sent, but whether the server made it
// could not be learnt (its answer was lost and the server could not be
// asked since). The caller must not report it as made, nor as not made.
inline constexpr NWCCODE NWE_OUTCOME_UNKNOWN = 0x88FD;
// Our own codes, read by their full code as NWE_OUTCOME_UNKNOWN is: the
// server refused the new password by a rule of its password policy that is
// neither length nor history (too few character classes, not complex
// enough, in a dictionary); or by a rule the library cannot tell, so that
// the caller's line claims no reason. A caller that reads the low byte
// alone sees 0xD8, "too short", the nearest of NetWare's answers, for the
// first, and an unknown answer for the second.
inline constexpr NWCCODE NWE_PASSWORD_TOO_SIMPLE = 0x88D8;
inline constexpr NWCCODE NWE_PASSWORD_NOT_ACCEPTED = 0x88D9;
inline constexpr NWCCODE NWE_NO_MORE_ENTRIES = 0x89FC;   // the scan has nothing more
inline constexpr NWCCODE NWE_STORE_FAILED = 0x89FE;      // a change could not be stored (reads as "locked")

NWCCODE NWCALLSINIT(void* reserved1, void* reserved2);

NWCCODE NWGETCONNECTIONNUMBER(NWCONN_HANDLE conn, NWCONN_NUM* connNumber);

// objectName: 48-byte buffer; loginTime: at least 7 bytes. Any out-argument
// may be null.
NWCCODE NWGETCONNECTIONINFORMATION(NWCONN_HANDLE conn, NWCONN_NUM connNumber, char* objectName,
                                   NWOBJ_TYPE* objectType, NWOBJ_ID* objectID, std::uint8_t* loginTime);

// scanID: -1 before the first call; the library advances it. objectName:
// 48-byte buffer. 0 means one object was returned; non-zero, none is left.
NWCCODE NWSCANOBJECT(NWCONN_HANDLE conn, const char* searchName, NWOBJ_TYPE searchType, NWOBJ_ID* scanID,
                     char* objectName, NWOBJ_TYPE* objectType, std::uint8_t* hasPropertiesFlag,
                     std::uint8_t* objectFlags, std::uint8_t* objectSecurity);

// 0 and the handle when the workstation has a connection to the server.
NWCCODE NWGETCONNECTIONHANDLE(const char* serverName, std::uint16_t reserved1, NWCONN_HANDLE* conn,
                              std::uint16_t* reserved2);

// Non-zero when the connection handle is in use (the workstation is attached).
NWCCODE NWISIDINUSE(NWCONN_HANDLE conn);

NWCCODE NWCHANGEOBJECTPASSWORD(NWCONN_HANDLE conn, const char* objectName, NWOBJ_TYPE objectType,
                               const char* oldPassword, const char* newPassword);

// Our own extension, not one of the seven: whether the server behind the
// connection folds passwords to upper case as NetWare does (*folds = 1: the
// caller upper-cases them before NWCHANGEOBJECTPASSWORD) or takes them
// exactly as given (*folds = 0, directory servers). NWE_OK, or
// NWE_INVALID_CONNECTION for a handle never given out, NWE_PARAM_INVALID
// for a null folds. The answer holds for a connection not in use too.
NWCCODE NWGETPASSWORDCASEFOLDING(NWCONN_HANDLE conn, std::uint8_t* folds);

// Our own extension, not one of the seven: checks the workstation's network
// as NWCALLSINIT would start it, without a password and without changing
// anything (not even making the demo copy). line is called with one line of
// text for the description and then one for each server it attaches, in
// handle order: how it is reached, whether it answers, whether it has the
// user (where that can be told without a password). NWE_OK when every
// server can take a change; NWE_CONN_DROPPED when one or more cannot;
// NWE_REQUESTER_FAILURE when the description cannot be used;
// NWE_PARAM_INVALID for a null line. Nothing goes to the system log.
NWCCODE NWCHECKNETWORK(void (*line)(const char* text, void* context), void* context);
