// What the headless screen shows, for the screenshot writer.
#pragma once

#include <cstdint>
#include <vector>

#include "win16.h"

namespace win16 {

// The pixels inside a rectangle (screen coordinates) as 0x00RRGGBB, row by
// row: the desktop, and the top-level windows' surfaces in z order.
std::vector<std::uint32_t> compose_screen(const RECT& area);

}   // namespace win16
