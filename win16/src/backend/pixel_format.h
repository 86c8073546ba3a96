// The layer's 0x00RRGGBB pixels in the pixel format of a true-colour X
// visual of any depth: 16-bit 5-6-5 and 15-bit 5-5-5 screens, 24-bit ones
// with their channels in any order, 30-bit deep colour, 32-bit ones whose
// spare bits are alpha. Kept apart from Xlib, so that it can be tested on
// its own.
// Left out: palette visuals (PseudoColor and the like), DirectColor ones
// with a colour map that changes the channels, and 24 bits a pixel packed
// in three bytes, which no X server offers for true colour today.
#pragma once

#include <cstdint>

namespace win16 {

struct PixelFormat {
    int bytes_per_pixel = 4;   // 2 or 4
    std::uint32_t red_mask = 0xFF0000;
    std::uint32_t green_mask = 0x00FF00;
    std::uint32_t blue_mask = 0x0000FF;
    std::uint32_t opaque_bits = 0;   // bits beyond the channels that must be set (a 32-bit visual's alpha)
    bool big_endian = false;         // the order of a pixel's bytes in memory
};

// The format the layer's pixels already have in memory, on this machine:
// nothing to convert.
bool is_native_rgb(const PixelFormat& format);

// Writes count pixels in the format to out (count * bytes_per_pixel bytes);
// each channel is scaled to its mask's width, rounding to nearest.
void convert_pixels(const std::uint32_t* pixels, int count, const PixelFormat& format, std::uint8_t* out);

}   // namespace win16
