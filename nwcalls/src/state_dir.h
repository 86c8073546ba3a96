// The user's copy of the demo network, kept in the state directory so that
// a changed password holds from one run to the next.
#pragma once

#include <memory>
#include <string>

#include "store.h"

namespace nwcalls {

// "$XDG_STATE_HOME/kelvora-lite/network.toml", else
// "$HOME/.local/state/kelvora-lite/network.toml". Empty (with error set)
// when neither variable gives an absolute path.
std::string demo_copy_path(std::string& error);

// Opens the copy's folder, creating what is missing (mode 0700), and makes
// sure the copy exists: when it does not, the shipped demo network is
// written there with mode 0600; an existing copy is left as it is. Each
// folder on the way is opened from the one above without following a link
// and checked on what was opened: the copy's own folder must be the user's
// alone, and a folder above that anyone else may write to is refused unless
// it is sticky and owned by root or the user (as /tmp is), since whoever
// can rename entries there could swap in a copy of theirs.
std::shared_ptr<DescriptionFile> open_demo_copy(const std::string& path, std::string& error);

}   // namespace nwcalls
