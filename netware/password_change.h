// The password change: one action changes the user's password on every
// selected server the workstation is attached to and reports each outcome.
#pragma once

#include <string>

#include <nwcalls.h>
#include <win16.h>

// 0: no user name; 2: the new password was not retyped identically;
// otherwise the report's chosen button (1 is "OK", which ends the program).
using ChangeOutcome = WORD;

ChangeOutcome ChangePassword();

// The report line for one server's completion code (its low byte only).
std::string ResultLine(NWCCODE code, const std::string& server_name);

// The report line for a server the workstation is no longer attached to.
std::string NotAttachedLine(const std::string& server_name);
