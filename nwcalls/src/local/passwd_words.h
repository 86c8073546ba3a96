// What passwd says with LC_ALL=C (Debian 12's passwd over PAM): the three
// prompts it asks with, its word for a change made, and the completion code
// a refusal in its words stands for.
#pragma once

#include <string_view>

#include "nwcalls.h"

namespace nwcalls::local {

inline constexpr std::string_view kCurrentPrompt = "Current password:";
inline constexpr std::string_view kNewPrompt = "New password:";
inline constexpr std::string_view kRetypePrompt = "Retype new password:";
inline constexpr std::string_view kUpdated = "password updated successfully";

// Where passwd stopped: right after the current password, or after a new one.
enum class Stage { Current, New };

// The code of what passwd printed when it stopped (ended, or asked for the
// new password again): used before, too short, too soon, too simple; at
// the current password, a wrong one; otherwise NWE_PASSWORD_NOT_ACCEPTED,
// which names no reason.
NWCCODE refusal_in(std::string_view words, Stage stage);

// Whether a line of passwd's is worth telling the user: not blank, not
// one of its prompts, not its "Changing password for NAME.".
bool worth_telling(std::string_view line);

}   // namespace nwcalls::local
