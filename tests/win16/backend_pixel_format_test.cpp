// The layer's pixels in the formats of X visuals: each channel lands in its
// mask, scaled to its width, a 32-bit visual's spare bits are set (alpha,
// else the window is see-through under a compositor), and the bytes go in
// the order asked for.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "backend/pixel_format.h"

namespace {

struct Case {
    const char* visual;
    win16::PixelFormat format;
    std::uint32_t pixel;   // 0x00RRGGBB
    std::vector<std::uint8_t> bytes;
};

TEST(PixelFormat, EachChannelLandsInItsMaskScaledToItsWidth) {
    using F = win16::PixelFormat;
    // clang-format off
    const Case cases[] = {
        {"5-6-5", F{2, 0xF800, 0x07E0, 0x001F, 0, false}, 0xFF8000, {0x00, 0xFC}},     // 31, 32, 0
        {"5-6-5, grey", F{2, 0xF800, 0x07E0, 0x001F, 0, false}, 0x808080, {0x10, 0x84}},
        {"5-6-5, bytes big-endian", F{2, 0xF800, 0x07E0, 0x001F, 0, true}, 0xFF8000, {0xFC, 0x00}},
        {"5-5-5", F{2, 0x7C00, 0x03E0, 0x001F, 0, false}, 0x0000FF, {0x1F, 0x00}},
        {"24 bits in 32, RGB", F{4, 0xFF0000, 0xFF00, 0xFF, 0, false}, 0x123456, {0x56, 0x34, 0x12, 0x00}},
        {"24 bits in 32, BGR", F{4, 0xFF, 0xFF00, 0xFF0000, 0, false}, 0x123456, {0x12, 0x34, 0x56, 0x00}},
        {"32 bits with alpha", F{4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false}, 0x123456, {0x56, 0x34, 0x12, 0xFF}},
        {"30 bits, 10 a channel", F{4, 0x3FF00000, 0xFFC00, 0x3FF, 0, false}, 0xFF0080, {0x02, 0x02, 0xF0, 0x3F}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(c.format.bytes_per_pixel + 1, 0xEE);
        win16::convert_pixels(&c.pixel, 1, c.format, out.data());
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), c.bytes) << c.visual;
        EXPECT_EQ(out.back(), 0xEE) << c.visual << ": written past the pixel";
    }
}

TEST(PixelFormat, OnlyTheLayersOwnFormatNeedsNoConversion) {
    using F = win16::PixelFormat;
    bool little = std::endian::native == std::endian::little;
    EXPECT_TRUE(win16::is_native_rgb(F{4, 0xFF0000, 0xFF00, 0xFF, 0, !little}));
    EXPECT_FALSE(win16::is_native_rgb(F{4, 0xFF0000, 0xFF00, 0xFF, 0, little})) << "the other byte order";
    EXPECT_FALSE(win16::is_native_rgb(F{4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, !little})) << "alpha to set";
    EXPECT_FALSE(win16::is_native_rgb(F{4, 0xFF, 0xFF00, 0xFF0000, 0, !little})) << "BGR";
    EXPECT_FALSE(win16::is_native_rgb(F{2, 0xF800, 0x07E0, 0x001F, 0, !little})) << "16 bits";
}

}   // namespace
