// The user's copy of the demo network, kept in the state directory so that
// a changed password holds from one run to the next.
#pragma once

#include <string>

namespace nwcalls {

// "$XDG_STATE_HOME/kelvora-lite/network.toml", else
// "$HOME/.local/state/kelvora-lite/network.toml". Empty (with error set)
// when neither variable gives an absolute path.
std::string demo_copy_path(std::string& error);

// Makes sure the copy exists: when it does not, creates its folders (mode
// 0700) and writes the shipped demo network there with mode 0600. An
// existing copy is left as it is.
bool ensure_demo_copy(const std::string& path, std::string& error);

}   // namespace nwcalls
