// Nearest-neighbour integer scaling (see pixel_scale.h).
#include "backend/pixel_scale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace win16 {

namespace {

// One source row, each pixel repeated scale times, over width pixels from
// column first_column of the widened row on.
void widen_row(std::uint32_t* out, const std::uint32_t* source, int width, int scale, int first_column) {
    source += first_column / scale;
    if (scale == 1) {
        std::memcpy(out, source, static_cast<std::size_t>(width) * 4);
        return;
    }
    for (int x = 0, k = first_column % scale; x < width; ++source, k = 0)
        for (; k < scale && x < width; ++k)
            out[x++] = *source;
}

}   // namespace

// Row by row: each source row is widened once and copied for the rest of
// its block.
void scale_pixels(void* target, int pitch, int width, int height, const Picture& p, int scale, int first_row,
                  int first_column) {
    width = std::min(width, p.width * scale - first_column);
    height = std::min(height, p.height * scale - first_row);
    if (width <= 0 || height <= 0) return;
    auto* base = static_cast<std::uint8_t*>(target);
    for (int y = 0; y < height;) {
        auto* first = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch);
        int row = (first_row + y) / scale;
        widen_row(first, p.pixels + static_cast<std::size_t>(row) * p.width, width, scale, first_column);
        int repeat = std::min(scale - (first_row + y) % scale, height - y);
        for (int k = 1; k < repeat; ++k)
            std::memcpy(base + static_cast<std::ptrdiff_t>(y + k) * pitch, first,
                        static_cast<std::size_t>(width) * 4);
        y += repeat;
    }
}

}   // namespace win16
