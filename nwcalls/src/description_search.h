// Where the workstation's network description comes from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store.h"

namespace nwcalls {

// The files looked for when NWCALLS_CONFIG is not set, in order:
// $XDG_CONFIG_HOME/kelvora-lite/network.toml (the variable unset, empty or
// relative: ~/.config), then kelvora-lite/network.toml in each absolute
// folder of $XDG_CONFIG_DIRS (unset or empty: /etc/xdg).
std::vector<std::string> description_candidates();

// Where the description is: its path, and whether that is the demo copy
// (which may not have been made yet).
struct DescriptionPlace {
    std::string path;   // empty, with error set, when there is none
    bool demo_copy = false;
};

// The place find_description opens, found in the same order; it opens and
// makes nothing.
DescriptionPlace description_place(std::string& error);

// Opens $NWCALLS_CONFIG when set and not empty; else the first candidate
// that exists in any form (one that is there but cannot be read is a failed
// start, not a reason to look further); else the user's demo copy, made on
// first use. Symbolic links are resolved, so that a change is stored where
// the file really is. Null, with error set, when the description found
// cannot be opened or not even the demo copy can be had.
std::shared_ptr<DescriptionFile> find_description(std::string& error);

}   // namespace nwcalls
