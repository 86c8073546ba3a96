// The text calls: TextOut, GetTextExtent and DrawText in a device context's
// font and colours, and the layer's own drawing of a text into a surface.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "text_layout.h"

namespace win16 {

namespace {

// One line of text in the DC's colours at surface position (x, y): the
// background box when the mode is OPAQUE, then the glyphs.
void text_line(DeviceContext& dc, const RECT& clip, int x, int y, Font* font, const char* text, int len) {
    if (dc.bk_mode == OPAQUE) {
        RECT box{x, y, x + font_text_width(font, text, len), y + font_line_height(font)};
        fill_rect(*dc.surface, clip, box, to_pixel(dc.bk_color));
    }
    font_draw(*dc.surface, clip, x, y, font, text, len, dc.text_color);
}

void underline(DeviceContext& dc, const RECT& clip, int x, int y, Font* font, const std::string& text,
               const TextLine& line, const std::vector<int>& underlined) {
    for (int index : underlined) {
        if (index < line.start || index >= line.start + line.length) continue;
        int left = x + font_text_width(font, text.data() + line.start, index - line.start);
        int base = y + font_ascent(font) + 1;
        fill_rect(*dc.surface, clip, RECT{left, base, left + char_width(font, text[index]), base + 1},
                  to_pixel(dc.text_color));
    }
}

Font* dc_font(const DeviceContext& dc) {
    const GdiObject* o = gdi_object(dc.font);
    if (o != nullptr && o->kind == GdiKind::Font && o->font != nullptr) return o->font;
    return system_font();
}

int text_length(LPCSTR text, int count) {
    if (text == nullptr) return 0;
    return count < 0 ? static_cast<int>(std::strlen(text)) : count;
}

}   // namespace

void draw_text(Surface& s, const RECT& clip, int x, int y, Font* font, const char* text, int len, COLORREF color) {
    if (text == nullptr || len <= 0) return;
    font_draw(s, clip, x, y, font != nullptr ? font : system_font(), text, len, color);
}

}   // namespace win16

using namespace win16;

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr || text == nullptr) return FALSE;
    POINT p = to_surface(*dc, x, y);
    text_line(*dc, dc->clip, p.x, p.y, dc_font(*dc), text, text_length(text, count));
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
    const DeviceContext* dc = dc_from_handle(hdc);
    Font* font = dc != nullptr ? dc_font(*dc) : system_font();
    int width = std::min(font_text_width(font, text, text_length(text, count)), 0xFFFF);
    return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(font_line_height(font))));
}

// Lines break at newlines and, with DT_WORDBREAK, after the last blank that
// lets a line fit the rectangle's width (a word wider than that is broken
// where it must be). Returns the height of the text; DT_CALCRECT only
// measures, leaving the rectangle just large enough.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format) {
    DeviceContext* dc = dc_from_handle(hdc);
    if (dc == nullptr || text == nullptr || rect == nullptr) return 0;
    Font* font = dc_font(*dc);
    std::vector<int> underlined;
    std::string shown = strip_prefixes(text, text_length(text, count), format, underlined);
    std::vector<TextLine> lines = layout_lines(font, shown, rect->right - rect->left, format);
    int line_height = font_line_height(font);
    int height = static_cast<int>(lines.size()) * line_height;
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& l : lines)
            widest = std::max(widest, font_text_width(font, shown.data() + l.start, l.length));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    RECT clip = (format & kDtNoClip) ? dc->clip : clip_within(*dc, *rect);
    int y = first_line_y(*rect, line_height, format);
    for (const TextLine& l : lines) {
        const char* start = shown.data() + l.start;
        int x = line_x(*rect, font_text_width(font, start, l.length), format);
        POINT p = to_surface(*dc, x, y);
        text_line(*dc, clip, p.x, p.y, font, start, l.length);
        underline(*dc, clip, p.x, p.y, font, shown, l, underlined);
        y += line_height;
    }
    return height;
}
