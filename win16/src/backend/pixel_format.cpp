// Converting the layer's pixels to a visual's format (see pixel_format.h).
#include "backend/pixel_format.h"

#include <bit>

namespace win16 {

namespace {

// A channel of 8 bits into the bits a mask holds, rounded to nearest.
std::uint32_t place(std::uint32_t value8, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    std::uint32_t top = mask >> shift;   // all ones, as wide as the channel
    return ((value8 * top + 127) / 255) << shift;
}

std::uint32_t convert(std::uint32_t p, const PixelFormat& f) {
    return place((p >> 16) & 0xFF, f.red_mask) | place((p >> 8) & 0xFF, f.green_mask) |
           place(p & 0xFF, f.blue_mask) | f.opaque_bits;
}

void store(std::uint32_t v, int bytes, bool big_endian, std::uint8_t* out) {
    for (int i = 0; i < bytes; ++i) {
        int shift = 8 * (big_endian ? bytes - 1 - i : i);
        out[i] = static_cast<std::uint8_t>(v >> shift);
    }
}

}   // namespace

bool is_native_rgb(const PixelFormat& f) {
    return f.bytes_per_pixel == 4 && f.red_mask == 0xFF0000 && f.green_mask == 0xFF00 && f.blue_mask == 0xFF &&
           f.opaque_bits == 0 && f.big_endian == (std::endian::native == std::endian::big);
}

void convert_pixels(const std::uint32_t* pixels, int count, const PixelFormat& f, std::uint8_t* out) {
    for (int i = 0; i < count; ++i, out += f.bytes_per_pixel)
        store(convert(pixels[i], f), f.bytes_per_pixel, f.big_endian, out);
}

}   // namespace win16
