// The text rasteriser: one bold proportional sans face (DejaVu Sans Bold,
// else the one fontconfig finds) drawn with SDL2_ttf (which needs no video,
// so it serves the headless host too), sized like the Windows 3.x system
// font. Text is Latin-1: each byte is its own code point. Glyphs are
// rendered once into alpha masks and blended in the text colour.
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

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
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;   // width x height coverage, top row first
};

}   // namespace

struct Font {
    TTF_Font* face = nullptr;   // null: the built-in box font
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

// The largest point size whose line is no taller than the system font's.
void fit_size(TTF_Font* face) {
    for (int points = kSystemLineHeight; points > 6; --points) {
        if (TTF_SetFontSize(face, points) == 0 && TTF_FontHeight(face) <= kSystemLineHeight) return;
    }
}

TTF_Font* open_file(const std::string& file, std::string& tried) {
    if (file.empty()) return nullptr;
    TTF_Font* face = TTF_OpenFont(file.c_str(), kSystemLineHeight);
    if (face != nullptr)
        fit_size(face);
    else
        tried += (tried.empty() ? "" : ", ") + file + ": " + TTF_GetError();
    return face;
}

TTF_Font* open_face(std::string& tried) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        tried = std::string("SDL_ttf did not start: ") + TTF_GetError();
        return nullptr;
    }
    // The packaged face needs no lookup; fontconfig, whose set-up and
    // tear-down cost more than opening the face, is asked only without it.
    TTF_Font* face = open_file(kFaceFile, tried);
    return face != nullptr ? face : open_file(fontconfig_file(kFontPattern), tried);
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

void copy_coverage(Glyph& g, SDL_Surface* rendered) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb == nullptr) return;
    g.width = argb->w;
    g.height = argb->h;
    g.alpha.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height), 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < g.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * argb->pitch);
        for (int x = 0; x < g.width; ++x)
            g.alpha[y * g.width + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

void make_face_glyph(Font& f, Glyph& g, unsigned char c) {
    if (is_control(c)) return;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(f.face, c, &minx, &maxx, &miny, &maxy, &advance) != 0) return;
    g.advance = advance;
    // A glyph's picture starts at its left bearing when that reaches left
    // of the pen, at the pen otherwise.
    g.offset_x = std::min(minx, 0);
    if (c == ' ' || c == 0xA0) return;
    if (SDL_Surface* rendered = TTF_RenderGlyph32_Blended(f.face, c, SDL_Color{255, 255, 255, 255})) {
        copy_coverage(g, rendered);
        SDL_FreeSurface(rendered);
    }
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
    f->face = open_face(tried);
    if (f->face != nullptr) {
        f->line_height = TTF_FontHeight(f->face);
        f->ascent = TTF_FontAscent(f->face);
    } else {
        std::fprintf(stderr, "win16: no usable font (%s); text is drawn with a built-in box font\n",
                     tried.empty() ? "none found" : tried.c_str());
    }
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
        if (!g.alpha.empty()) blit_glyph(s, area, pen + g.offset_x, y, g, ink);
        pen += g.advance;
    }
}

}   // namespace win16
