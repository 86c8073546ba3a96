// Reading a PNG image (see png_decode.h): the header, then the image data
// inflated with zlib a row at a time, each row unfiltered against the one
// above it.
#include "backend/png_decode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace win16 {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kMaxSide = 1024;   // far above any icon

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Header {
    int width = 0, height = 0;
    int channels = 0;   // 4: RGBA, 3: RGB
};

bool read_header(const std::uint8_t* data, std::uint32_t length, Header& h) {
    if (length != 13) return false;
    std::uint32_t w = be32(data), ht = be32(data + 4);
    int depth = data[8], colour = data[9], compression = data[10], filter = data[11], interlace = data[12];
    if (w == 0 || ht == 0 || w > kMaxSide || ht > kMaxSide || depth != 8 || compression != 0 || filter != 0 ||
        interlace != 0 || (colour != 6 && colour != 2))
        return false;
    h = Header{static_cast<int>(w), static_cast<int>(ht), colour == 6 ? 4 : 3};
    return true;
}

// The header and the chunks' image data, concatenated; false for a
// damaged file or one of another kind.
bool collect(std::span<const std::uint8_t> png, Header& h, std::vector<std::uint8_t>& compressed) {
    if (!is_png(png)) return false;
    bool have_header = false;
    for (std::size_t at = sizeof kSignature; at + 12 <= png.size();) {
        std::uint32_t length = be32(&png[at]);
        if (length > png.size() - at - 12) return false;
        const std::uint8_t* type = &png[at + 4];
        const std::uint8_t* data = &png[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (have_header || !read_header(data, length, h)) return false;
            have_header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!have_header) return false;
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return have_header && !compressed.empty();
        } else if ((type[0] & 0x20) == 0) {
            return false;   // a critical chunk we do not know (a palette, say)
        }
        at += 12 + length;
    }
    return false;
}

int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes a row's filter in place; prior is the row above, unfiltered
// (zeros above the first).
bool unfilter(int kind, std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes, int bpp) {
    if (kind > 4) return false;
    for (std::size_t i = 0; i < bytes; ++i) {
        int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
        int b = prior[i];
        int c = i >= static_cast<std::size_t>(bpp) ? prior[i - bpp] : 0;
        int add = kind == 0 ? 0 : kind == 1 ? a : kind == 2 ? b : kind == 3 ? (a + b) / 2 : paeth(a, b, c);
        row[i] = static_cast<std::uint8_t>(row[i] + add);
    }
    return true;
}

// The next row's bytes (its filter byte first) out of the stream; false
// when the stream ends or breaks before the row is whole.
bool inflate_row(z_stream& z, std::uint8_t* out, std::size_t bytes) {
    z.next_out = out;
    z.avail_out = static_cast<uInt>(bytes);
    while (z.avail_out > 0) {
        int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) return z.avail_out == 0;
        if (result != Z_OK) return false;
    }
    return true;
}

// The rows, each unfiltered and handed out; false when the stream breaks,
// ends too soon or goes on past the last row.
bool inflate_rows(const Header& h, std::vector<std::uint8_t>& compressed,
                  const std::function<void(const std::uint32_t* pixels)>& row) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = compressed.data();
    z.avail_in = static_cast<uInt>(compressed.size());
    std::size_t stride = static_cast<std::size_t>(h.width) * h.channels;
    std::vector<std::uint8_t> rows(2 * (stride + 1), 0);   // the row being read and the one above it
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(h.width));
    bool ok = true;
    for (int y = 0; y < h.height && ok; ++y) {
        std::uint8_t* current = &rows[(y % 2) * (stride + 1)];
        const std::uint8_t* prior = &rows[((y + 1) % 2) * (stride + 1)] + 1;
        ok = inflate_row(z, current, stride + 1) && unfilter(current[0], current + 1, prior, stride, h.channels);
        for (int x = 0; x < h.width && ok; ++x) {
            const std::uint8_t* p = current + 1 + static_cast<std::size_t>(x) * h.channels;
            std::uint32_t alpha = h.channels == 4 ? p[3] : 0xFF;
            pixels[static_cast<std::size_t>(x)] =
                (alpha << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
        if (ok) row(pixels.data());
    }
    // The stream must end right there: room for one byte more must stay
    // unused.
    std::uint8_t spare = 0;
    z.next_out = &spare;
    z.avail_out = 1;
    ok = ok && inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_out == 1;
    inflateEnd(&z);
    return ok;
}

}   // namespace

bool is_png(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kSignature &&
           std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

bool read_png(std::span<const std::uint8_t> png, const std::function<void(int width, int height)>& size,
              const std::function<void(const std::uint32_t* pixels)>& row) {
    Header h;
    std::vector<std::uint8_t> compressed;
    if (!collect(png, h, compressed)) return false;
    size(h.width, h.height);
    return inflate_rows(h, compressed, row);
}

}   // namespace win16
