// The demo network's description, built into the library.
#pragma once

#include <string_view>

namespace nwcalls {

std::string_view demo_network_text();

}   // namespace nwcalls
