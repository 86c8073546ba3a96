// Nearest-neighbour integer scaling (see pixel_scale.h).
#include "backend/pixel_scale.h"

#include <algorithm>
#include <cstring>

namespace win16 {

namespace {

// One source row, each pixel repeated scale times, over width pixels.
void widen_row(std::uint32_t* out, const std::uint32_t* source, int width, int scale) {
    if (scale == 1) {
        std::memcpy(out, source, static_cast<std::size_t>(width) * 4);
        return;
    }
    for (int x = 0; x < width; ++source)
        for (int k = 0; k < scale && x < width; ++k)
            out[x++] = *source;
}

}   // namespace

// Row by row: each source row is widened once and copied scale times.
void scale_pixels(void* target, int pitch, int width, int height, const Surface& s, int scale) {
    width = std::min(width, s.width * scale);
    height = std::min(height, s.height * scale);
    auto* base = static_cast<std::uint8_t*>(target);
    for (int y = 0; y < height; y += scale) {
        auto* first = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch);
        widen_row(first, s.pixels.data() + static_cast<std::size_t>(y / scale) * s.width, width, scale);
        for (int k = 1; k < scale && y + k < height; ++k)
            std::memcpy(base + static_cast<std::ptrdiff_t>(y + k) * pitch, first,
                        static_cast<std::size_t>(width) * 4);
    }
}

}   // namespace win16
