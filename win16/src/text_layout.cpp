// Text layout for DrawText: the "&" prefixes, lines broken at newlines and
// between words, and where each line goes in the rectangle. Measuring only;
// text_draw.cpp draws.
#include "text_layout.h"

#include "internal.h"

namespace win16 {

// The text as shown: without DT_NOPREFIX a single "&" disappears and marks
// the next character for underlining, and "&&" shows one "&".
std::string strip_prefixes(const char* text, int len, UINT format, std::vector<int>& underlined) {
    std::string shown;
    shown.reserve(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i) {
        if ((format & DT_NOPREFIX) == 0 && text[i] == '&' && i + 1 < len) {
            ++i;
            if (text[i] != '&') underlined.push_back(static_cast<int>(shown.size()));
        }
        shown.push_back(text[i]);
    }
    return shown;
}

int char_width(Font* font, char c) {
    return font_text_width(font, &c, 1);
}

namespace {

// Where the line that starts at pos ends when words wrap at width: after the
// last blank that still lets the line fit, or, for a word too long for the
// width, where the word must be broken. Returns the end of the shown part;
// next receives where the following line starts.
int wrap_point(Font* font, const std::string& text, int pos, int end, int width, int& next) {
    int fit = pos;
    int used = 0;
    while (fit < end && used + char_width(font, text[fit]) <= width)
        used += char_width(font, text[fit++]);
    if (fit == end) {
        next = end;
        return end;
    }
    int brk = fit;
    while (brk > pos && text[brk] != ' ')
        --brk;
    int shown_end = brk;
    while (shown_end > pos && text[shown_end - 1] == ' ')
        --shown_end;
    if (text[brk] != ' ' || shown_end == pos) {
        // No blank after a word on this line: break the word itself.
        next = std::max(fit, pos + 1);
        return next;
    }
    next = brk;
    while (next < end && text[next] == ' ')
        ++next;
    return shown_end;
}

void layout_paragraph(Font* font, const std::string& text, int pos, int end, int width, UINT format,
                      std::vector<TextLine>& lines) {
    if ((format & DT_WORDBREAK) == 0 || pos == end) {
        lines.push_back(TextLine{pos, end - pos});
        return;
    }
    while (pos < end) {
        int next = end;
        int line_end = wrap_point(font, text, pos, end, width, next);
        lines.push_back(TextLine{pos, line_end - pos});
        pos = next;
    }
}

}   // namespace

std::vector<TextLine> layout_lines(Font* font, const std::string& text, int width, UINT format) {
    std::vector<TextLine> lines;
    int len = static_cast<int>(text.size());
    if (len == 0) return lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(TextLine{0, len});
        return lines;
    }
    int pos = 0;
    while (pos <= len) {
        int nl = pos;
        while (nl < len && text[nl] != '\n')
            ++nl;
        int end = nl;
        if (end > pos && text[end - 1] == '\r') --end;
        layout_paragraph(font, text, pos, end, width, format, lines);
        if (nl == len) break;
        pos = nl + 1;
        if (pos == len) break;   // a final newline starts no further line
    }
    return lines;
}

int line_x(const RECT& r, int line_width, UINT format) {
    if (format & DT_CENTER) return r.left + (r.right - r.left - line_width) / 2;
    if (format & DT_RIGHT) return r.right - line_width;
    return r.left;
}

int first_line_y(const RECT& r, int line_height, UINT format) {
    if ((format & DT_SINGLELINE) == 0) return r.top;
    if (format & DT_VCENTER) return r.top + (r.bottom - r.top - line_height) / 2;
    if (format & kDtBottom) return r.bottom - line_height;
    return r.top;
}

}   // namespace win16
