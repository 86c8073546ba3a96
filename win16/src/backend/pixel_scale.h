// Nearest-neighbour integer scaling of a layer picture into 32-bit
// 0x??RRGGBB pixels: the one routine every way of presenting writes with.
#pragma once

#include "internal.h"

namespace win16 {

// Writes s into the width x height pixels at target (pitch bytes a row),
// each of its pixels as a scale x scale block; what lies beyond either
// edge is left out.
void scale_pixels(void* target, int pitch, int width, int height, const Surface& s, int scale);

}   // namespace win16
