// Pictures of the headless screen as PNG files, for tests to keep. The only
// user of libpng: a library of its own that the program does not link.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "backend/headless_screen.h"
#include "internal.h"

namespace win16 {
namespace {

// Plain C state only between setjmp and the end, as libpng requires.
bool write_png(const char* path, int width, int height, const std::vector<png_bytep>& rows) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // When the first create call fails, info stays null; png_destroy_write_struct accepts null
    // structs, so one branch serves both failures.
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    // libpng reports an error in any call below by jumping back here, where setjmp then returns
    // nonzero. The three pointers are set before it and not changed until the clean-up, so they
    // still hold their values after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
    return std::fclose(file) == 0;
}

}   // namespace
}   // namespace win16

using namespace win16;

BOOL HeadlessScreenshot(const char* pngPath, HWND topLevel) {
    if (pngPath == nullptr || backend() == nullptr) return FALSE;
    // Brings the surfaces up to date before compose_screen copies them.
    paint_and_present_all();
    POINT screen = backend()->screen_size();
    RECT area{0, 0, screen.x, screen.y};
    if (topLevel != 0) {
        Window* w = window_from_handle(topLevel);
        if (w == nullptr || w->parent != 0) return FALSE;
        area = w->rect;
    }
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    // compose_screen casts both sides to size_t, so a negative one would ask for a huge buffer.
    if (width <= 0 || height <= 0) return FALSE;
    std::vector<std::uint32_t> pixels = compose_screen(area);
    std::vector<png_byte> bytes(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // 0x00123456 becomes the bytes 12 34 56, whatever the machine's byte order.
        bytes[i * 3 + 0] = static_cast<png_byte>((pixels[i] >> 16) & 0xFF);
        bytes[i * 3 + 1] = static_cast<png_byte>((pixels[i] >> 8) & 0xFF);
        bytes[i * 3 + 2] = static_cast<png_byte>(pixels[i] & 0xFF);
    }
    // The rows point into bytes, which must not be resized until write_png returns.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = bytes.data() + static_cast<std::size_t>(y) * width * 3;
    return write_png(pngPath, width, height, rows) ? TRUE : FALSE;
}
