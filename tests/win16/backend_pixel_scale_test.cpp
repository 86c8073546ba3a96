// The one scaling routine every presenter writes with: any part of the
// scaled picture, from any row and column (in the middle of a block too),
// lands in the target exactly as the whole scaled picture holds it there,
// and nothing beyond the picture is touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backend/pixel_scale.h"

namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

struct Part {
    int scale;
    int first_column;
    int first_row;
    int width;   // asked for; the picture may end sooner
    int height;
};

TEST(PixelScale, AnyPartOfTheScaledPictureIsThePictureBlockForBlock) {
    const int pw = 5, ph = 3;
    std::vector<std::uint32_t> pixels(pw * ph);
    for (int i = 0; i < pw * ph; ++i)
        pixels[i] = 0x00010000u * static_cast<std::uint32_t>(i + 1);
    const win16::Picture picture{pixels.data(), pw, ph};

    const Part parts[] = {
        {1, 0, 0, 5, 3},    // the whole picture, unscaled
        {1, 2, 1, 2, 2},    // a part, unscaled
        {2, 0, 0, 10, 6},   // the whole picture at 2
        {2, 3, 1, 4, 3},    // starting in the middle of a block
        {3, 4, 5, 7, 2},    // at 3, in the middle of a block both ways
        {2, 7, 4, 9, 9},    // running past the picture's right and bottom
    };
    for (const Part& t : parts) {
        const int pitch_pixels = t.width + 3;   // rows wider than written
        std::vector<std::uint32_t> target(static_cast<std::size_t>(pitch_pixels) * (t.height + 1), kUntouched);
        win16::scale_pixels(target.data(), pitch_pixels * 4, t.width, t.height, picture, t.scale, t.first_row,
                            t.first_column);
        for (int y = 0; y <= t.height; ++y) {
            for (int x = 0; x < pitch_pixels; ++x) {
                const int sx = t.first_column + x, sy = t.first_row + y;
                const bool inside = x < t.width && y < t.height && sx < pw * t.scale && sy < ph * t.scale;
                const std::uint32_t want = inside ? pixels[(sy / t.scale) * pw + sx / t.scale] : kUntouched;
                ASSERT_EQ(target[static_cast<std::size_t>(y) * pitch_pixels + x], want)
                    << "scale " << t.scale << " from (" << t.first_column << ", " << t.first_row << "), at (" << x
                    << ", " << y << ")";
            }
        }
    }
}

TEST(PixelScale, APartWhollyBeyondThePictureWritesNothing) {
    const std::uint32_t pixels[4] = {1, 2, 3, 4};
    std::vector<std::uint32_t> target(16, kUntouched);
    win16::scale_pixels(target.data(), 16, 4, 4, win16::Picture{pixels, 2, 2}, 2, 0, 4);
    win16::scale_pixels(target.data(), 16, 4, 4, win16::Picture{pixels, 2, 2}, 2, 4, 0);
    for (std::uint32_t p : target)
        EXPECT_EQ(p, kUntouched);
}

}   // namespace
