// Nearest-neighbour integer scaling of a layer picture into 32-bit
// 0x??RRGGBB pixels: the one routine every way of presenting writes with.
#pragma once

#include <cstdint>

namespace win16 {

// A picture of the layer: width x height pixels 0x00RRGGBB, row by row.
struct Picture {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// A rectangle of pixels: left and top in it, right and bottom past it.
struct PixelArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Writes the width x height pixels of the picture scaled (each of its
// pixels a scale x scale block) that begin at first_column, first_row of
// the scaled picture into target, pitch bytes a row; what lies beyond the
// picture is left alone.
void scale_pixels(void* target, int pitch, int width, int height, const Picture& picture, int scale,
                  int first_row = 0, int first_column = 0);

}   // namespace win16
