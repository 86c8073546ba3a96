// The PNG reader behind the window icon: every filter a row can carry reads
// as libpng reads it, the program's icon holds the desktop icon in each of
// its sizes, and damaged or unexpected files read as nothing (under the
// sanitizers, without reading past the bytes given).
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "backend/png_decode.h"
#include "internal.h"
#include "resources.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixels run row by row from the top, each 0xAARRGGBB, so they compare directly with libpng_argb's
// result.
struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The whole image, as read_png hands it out; false as read_png says.
bool decode_png(std::span<const std::uint8_t> png, ArgbImage& image) {
    // Clears what an earlier call left, as the row callback only appends.
    image = ArgbImage{};
    // The first callback takes the size, the second one row at a time. The second reads
    // image.width, so the size has to arrive before any row.
    return win16::read_png(
        png,
        [&](int w, int h) {
            image.width = w;
            image.height = h;
        },
        [&](const std::uint32_t* row) { image.pixels.insert(image.pixels.end(), row, row + image.width); });
}

// PNG stores its numbers with the highest byte first: 258 becomes 00 00 01 02.
void put_be32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data; body joins
// those two for crc32.
void chunk(Bytes& png, const char* type, const Bytes& data) {
    put_be32(png, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put_be32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// With the defaults the five rows carry filters 0 to 4, one each. Cases below fill the fields by
// position, so their order matters.
struct PngShape {
    int width = 3;
    int height = 5;
    int depth = 8;
    int colour = 6;   // 6: RGBA, 2: RGB, 3: palette
    int interlace = 0;
    std::vector<int> filters{0, 1, 2, 3, 4};   // one a row, repeated
};

// A PNG whose rows carry the filters given (their bytes are whatever the
// pattern makes: the filter is undone by the reader, not checked).
Bytes make_png(const PngShape& s) {
    // Four bytes a pixel for RGBA, three for RGB, and one index for a palette image; depth / 8 in
    // the loop doubles that for 16-bit channels.
    const int channels = s.colour == 6 ? 4 : s.colour == 2 ? 3 : 1;
    Bytes raw;
    for (int y = 0; y < s.height; ++y) {
        // Each row starts with its filter number. A short list repeats: {0, 2, 2} over five rows
        // gives 0, 2, 2, 0, 2.
        raw.push_back(static_cast<std::uint8_t>(s.filters[static_cast<std::size_t>(y) % s.filters.size()]));
        for (int i = 0; i < s.width * channels * (s.depth / 8); ++i)
            raw.push_back(static_cast<std::uint8_t>(37 * y + 11 * i + 5));
    }
    // compressBound gives the room for the worst case; compress then sets size to the length
    // really used, and the vector is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes compressed(size);
    compress(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    compressed.resize(size);
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_be32(header, static_cast<std::uint32_t>(s.width));
    put_be32(header, static_cast<std::uint32_t>(s.height));
    // The two zeros are the compression and filter methods, the only ones PNG defines.
    header.insert(header.end(), {static_cast<std::uint8_t>(s.depth), static_cast<std::uint8_t>(s.colour), 0, 0,
                                 static_cast<std::uint8_t>(s.interlace)});
    chunk(png, "IHDR", header);
    // All 256 colours are present so that no index is out of range and the palette itself is the
    // only reason to refuse the image.
    if (s.colour == 3) chunk(png, "PLTE", Bytes(3 * 256, 0x80));
    chunk(png, "tEXt", Bytes{'a', 0, 'b'});   // an ancillary chunk, to be skipped
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", {});
    return png;
}

// What libpng makes of the bytes, as 0xAARRGGBB.
std::vector<std::uint32_t> libpng_argb(const Bytes& png, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    // The format is chosen after the header is read and before PNG_IMAGE_SIZE, which depends on
    // it. An RGB image gets an alpha of 0xFF.
    image.format = PNG_FORMAT_ARGB;
    Bytes bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<std::uint32_t> argb;
    // Built from single bytes, so the machine's byte order does not matter: FF 12 34 56 becomes
    // 0xFF123456.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        argb.push_back((std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                       (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3]);
    return argb;
}

void expect_as_libpng_reads(const Bytes& png, const std::string& what) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> want = libpng_argb(png, width, height);
    // An empty result is libpng_argb's sign of failure. Stopping here keeps a broken test image
    // from being blamed on the reader; the return leaves only this helper, and the caller goes on.
    ASSERT_FALSE(want.empty()) << what << ": libpng cannot read it";
    ArgbImage got;
    ASSERT_TRUE(decode_png(png, got)) << what;
    EXPECT_EQ(got.pixels.size(), static_cast<std::size_t>(got.width) * got.height) << what << ": rows handed out";
    EXPECT_EQ(got.width, width) << what;
    EXPECT_EQ(got.height, height) << what;
    EXPECT_EQ(got.pixels, want) << what;
}

TEST(PngDecode, EveryRowFilterReadsAsLibpngReadsIt) {
    for (int filter = 0; filter <= 4; ++filter) {
        PngShape s;
        // The filter is tried under an unfiltered row and under a row filtered the same way, which
        // matters to those that use the row above.
        s.filters = {0, filter, filter};
        expect_as_libpng_reads(make_png(s), "RGBA, rows filtered " + std::to_string(filter));
        s.colour = 2;
        expect_as_libpng_reads(make_png(s), "RGB, rows filtered " + std::to_string(filter));
    }
}

TEST(PngDecode, TheProgramIconHoldsTheDesktopIconInEachOfItsSizes) {
    // The resources have to be registered before LoadIcon looks up icon 1 in them.
    Win16SetModuleResources(&ProgramResources());
    const win16::GdiObject* icon = win16::icon_object(LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(1)));
    ASSERT_NE(icon, nullptr);
    std::vector<int> sizes;
    for (std::span<const std::uint8_t> png : icon->png_images) {
        Bytes bytes(png.begin(), png.end());
        ArgbImage image;
        ASSERT_TRUE(decode_png(png, image));
        sizes.push_back(image.width);
        EXPECT_EQ(image.height, image.width);
        expect_as_libpng_reads(bytes, std::to_string(image.width) + " px");
    }
    // The order counts as well as the sizes: smallest first.
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

TEST(PngDecode, DamagedOrUnexpectedFilesReadAsNothing) {
    struct Case {
        const char* what;
        PngShape shape;
    };
    // Each shape is well formed but for the one property named, and uses filter 0 so that nothing
    // else can cause the refusal. In the last, row 0 is sound and row 1 asks for filter 5, one
    // past the highest.
    const Case kinds[] = {
        {"a palette image", PngShape{3, 5, 8, 3, 0, {0}}},
        {"16-bit channels", PngShape{3, 5, 16, 6, 0, {0}}},
        {"interlaced", PngShape{3, 5, 8, 6, 1, {0}}},
        {"no width", PngShape{0, 5, 8, 6, 0, {0}}},
        {"wider than any icon", PngShape{5000, 1, 8, 6, 0, {0}}},
        {"a row filter that does not exist", PngShape{3, 5, 8, 6, 0, {0, 5}}},
    };
    for (const Case& c : kinds) {
        ArgbImage image;
        EXPECT_FALSE(decode_png(make_png(c.shape), image)) << c.what;
    }
    const Bytes good = make_png(PngShape{});
    // Starts with no bytes at all and goes up in sevens, so the cuts fall inside the signature,
    // chunk headers, data and checksums alike.
    for (std::size_t keep = 0; keep < good.size(); keep += 7) {
        Bytes cut(good.begin(),
                  good.begin() + static_cast<std::ptrdiff_t>(keep));   // its own block: ASan sees past it
        ArgbImage image;
        EXPECT_FALSE(decode_png(cut, image)) << "cut to " << keep << " bytes";
    }
    Bytes flipped = good;
    // The file ends with 12 bytes of IEND, after the 4 of IDAT's checksum, so 20 from the end is
    // the first of the last four data bytes, zlib's own checksum.
    flipped[flipped.size() - 20] ^= 0xFF;   // inside the compressed data
    ArgbImage image;
    EXPECT_FALSE(decode_png(flipped, image)) << "compressed data damaged";
    PngShape tall;
    tall.height = 6;
    Bytes longer = make_png(tall);   // its data has a row more than its header says
    Bytes header_of_five = make_png(PngShape{});
    // Bytes 8 to 32 are the whole IHDR chunk: 4 of length, 4 of type, 13 of data and 4 of
    // checksum. Copying the checksum too leaves a valid header that says five rows, before data
    // that holds six.
    std::copy(header_of_five.begin() + 8, header_of_five.begin() + 33, longer.begin() + 8);
    EXPECT_FALSE(decode_png(longer, image)) << "image data longer than the image";
}

}   // namespace
