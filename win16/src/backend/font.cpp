// The text rasteriser: one bold proportional sans face (DejaVu Sans Bold,
// else the one fontconfig finds) drawn with FreeType (which needs no video,
// so it serves the headless host too), sized like the Windows 3.x system
// font. Text is Latin-1: each byte is its own code point. Glyphs are
// rendered once into alpha masks and blended in the text colour.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "internal.h"

namespace win16 {

namespace {

constexpr const char* kFontPattern = "sans-serif:bold";
constexpr const char* kFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";   // fonts-dejavu-core
constexpr int kSystemLineHeight = 16;   // the Windows 3.x system font on a VGA screen

struct Glyph {
    bool ready = false;
    int advance = 0;
    int offset_x = 0;   // left edge of the mask relative to the pen position
    int offset_y = 0;   // top edge of the mask below the top of the line
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;   // width x height coverage, top row first
};

}   // namespace

struct Font {
    FT_Face face = nullptr;   // null: the built-in box font
    int line_height = kSystemLineHeight;
    int ascent = 12;
    int average_width = 7;
    std::array<Glyph, 256> glyphs;
};

namespace {

bool is_control(unsigned char c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// ---------------------------------------------------------------------------
// Finding and opening the face

std::string fontconfig_file(const char* pattern_text) {
    std::string file;
    if (FcInit() == FcFalse) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (pattern == nullptr) return file;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
        file = reinterpret_cast<const char*>(path);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    // The face is looked up once; fontconfig's caches are not needed again.
    FcFini();
    return file;
}

int ceil_pixels(FT_Pos value) {   // 26.6 fixed point, rounded up
    return static_cast<int>((value + 63) >> 6);
}

// Sets the face to points (at 72 dpi: as many pixels) and the line's
// ascent and height to match; false when the face cannot take the size.
bool set_size(Font& f, int points) {
    if (FT_Set_Char_Size(f.face, 0, points * 64, 0, 0) != 0) return false;
    const FT_Fixed scale = f.face->size->metrics.y_scale;
    f.ascent = ceil_pixels(FT_MulFix(f.face->ascender, scale));
    f.line_height = ceil_pixels(FT_MulFix(f.face->ascender - f.face->descender, scale));
    return true;
}

// The largest point size whose line is no taller than the system font's.
bool fit_size(Font& f) {
    for (int points = kSystemLineHeight; points > 6; --points)
        if (set_size(f, points) && f.line_height <= kSystemLineHeight) return true;
    return false;
}

FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

bool open_file(Font& f, const std::string& file, std::string& tried) {
    if (file.empty()) return false;
    FT_Error error = FT_New_Face(freetype(), file.c_str(), 0, &f.face);
    if (error == 0 && fit_size(f)) return true;
    if (error == 0) FT_Done_Face(f.face);
    f.face = nullptr;
    tried += (tried.empty() ? "" : ", ") + file + ": FreeType error " + std::to_string(error);
    return false;
}

bool open_face(Font& f, std::string& tried) {
    if (freetype() == nullptr) {
        tried = "FreeType did not start";
        return false;
    }
    // The packaged face needs no lookup; fontconfig, whose set-up and
    // tear-down cost more than opening the face, is asked only without it.
    return open_file(f, kFaceFile, tried) || open_file(f, fontconfig_file(kFontPattern), tried);
}

// ---------------------------------------------------------------------------
// Glyphs

// The box font: a hollow box for every visible character, so that text
// still takes room and shows where it is when no face could be opened.
void make_box_glyph(Glyph& g, unsigned char c) {
    g.advance = is_control(c) ? 0 : 7;
    if (is_control(c) || c == ' ' || c == 0xA0) return;
    g.offset_x = 1;
    g.width = 5;
    g.height = 12;
    g.alpha.assign(static_cast<std::size_t>(g.width * g.height), 0);
    for (int y = 3; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (y == 3 || y == g.height - 1 || x == 0 || x == g.width - 1) g.alpha[y * g.width + x] = 255;
}

// The rendered coverage, cut to the line (nothing above its top or below
// its bottom is drawn).
void copy_coverage(const Font& f, Glyph& g, const FT_Bitmap& bitmap, int top) {
    const int first = std::max(0, -top), last = std::min(static_cast<int>(bitmap.rows), f.line_height - top);
    if (last <= first || bitmap.width == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    g.offset_y = top + first;
    g.width = static_cast<int>(bitmap.width);
    g.height = last - first;
    g.alpha.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
    for (int y = first; y < last; ++y)
        std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch, g.width,
                    g.alpha.begin() + static_cast<std::ptrdiff_t>(y - first) * g.width);
}

void make_face_glyph(Font& f, Glyph& g, unsigned char c) {
    if (is_control(c)) return;
    if (FT_Load_Char(f.face, c, FT_LOAD_DEFAULT) != 0) return;
    FT_GlyphSlot slot = f.face->glyph;
    g.advance = static_cast<int>(slot->metrics.horiAdvance >> 6);
    if (c == ' ' || c == 0xA0 || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    g.offset_x = slot->bitmap_left;
    copy_coverage(f, g, slot->bitmap, f.ascent - slot->bitmap_top);
}

const Glyph& glyph(Font& f, unsigned char c) {
    Glyph& g = f.glyphs[c];
    if (!g.ready) {
        g.ready = true;
        if (f.face != nullptr)
            make_face_glyph(f, g, c);
        else
            make_box_glyph(g, c);
    }
    return g;
}

int average_lowercase_width(Font& f) {
    int total = 0;
    for (unsigned char c = 'a'; c <= 'z'; ++c)
        total += glyph(f, c).advance;
    return std::max(1, (total + 13) / 26);
}

Font* make_system_font() {
    auto* f = new Font;
    std::string tried;
    if (!open_face(*f, tried))
        std::fprintf(stderr, "win16: no usable font (%s); text is drawn with a built-in box font\n",
                     tried.empty() ? "none found" : tried.c_str());
    f->average_width = average_lowercase_width(*f);
    return f;
}

std::uint32_t blend(std::uint32_t under, std::uint32_t ink, unsigned alpha) {
    if (alpha >= 255) return ink;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned a = (ink >> shift) & 0xFF, b = (under >> shift) & 0xFF;
        out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

void blit_glyph(Surface& s, const RECT& area, int x, int y, const Glyph& g, std::uint32_t ink) {
    int top = std::max(y, static_cast<int>(area.top)),
        bottom = std::min(y + g.height, static_cast<int>(area.bottom));
    int left = std::max(x, static_cast<int>(area.left)),
        right = std::min(x + g.width, static_cast<int>(area.right));
    for (int py = top; py < bottom; ++py) {
        std::uint32_t* row = s.row(py);
        const std::uint8_t* coverage = g.alpha.data() + static_cast<std::size_t>(py - y) * g.width;
        for (int px = left; px < right; ++px) {
            unsigned a = coverage[px - x];
            if (a != 0) row[px] = blend(row[px], ink, a);
        }
    }
}

}   // namespace

// The face is opened on first use and kept for the life of the process.
Font* system_font() {
    static Font* font = make_system_font();
    return font;
}

int font_line_height(Font* font) {
    return font->line_height;
}
int font_ascent(Font* font) {
    return font->ascent;
}
int font_average_char_width(Font* font) {
    return font->average_width;
}

int font_text_width(Font* font, const char* text, int len) {
    int width = 0;
    for (int i = 0; text != nullptr && i < len; ++i)
        width += glyph(*font, static_cast<unsigned char>(text[i])).advance;
    return width;
}

void font_draw(Surface& s, const RECT& clip, int x, int y, Font* font, const char* text, int len, COLORREF color) {
    RECT area{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, s.width),
              std::min(clip.bottom, s.height)};
    if (text == nullptr || area.right <= area.left || area.bottom <= area.top) return;
    std::uint32_t ink = to_pixel(color);
    int pen = x;
    for (int i = 0; i < len && pen < area.right; ++i) {
        const Glyph& g = glyph(*font, static_cast<unsigned char>(text[i]));
        if (!g.alpha.empty()) blit_glyph(s, area, pen + g.offset_x, y + g.offset_y, g, ink);
        pen += g.advance;
    }
}

}   // namespace win16
