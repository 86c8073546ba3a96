// Reading the PNG images of the program's icon (the desktop icon's sizes)
// for the host's window icon: 8-bit RGBA or RGB, not interlaced, as the
// resource generator writes them. The bytes are checked as untrusted: a
// file of any other kind, or damaged, reads as nothing.
// Left out: palettes, grey, 16-bit channels, interlacing, ancillary chunks
// (all skipped or refused).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace win16 {

struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // 0xAARRGGBB, not premultiplied, row by row
};

// False when the bytes are not a PNG image of that kind, or are damaged.
bool decode_png(std::span<const std::uint8_t> png, ArgbImage& image);

}   // namespace win16
