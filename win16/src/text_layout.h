// Text layout for DrawText (text_layout.cpp): what the "&" prefixes leave,
// where lines break, and where each line stands in its rectangle.
#pragma once

#include <string>
#include <vector>

#include "win16.h"

namespace win16 {

struct Font;

inline constexpr UINT kDtBottom = 0x0008;
inline constexpr UINT kDtNoClip = 0x0100;

// A line of a laid-out text: where it starts and how many characters it
// shows.
struct TextLine {
    int start = 0;
    int length = 0;
};

// The text as shown: without DT_NOPREFIX a single "&" disappears and marks
// the next character for underlining (its index goes into underlined), and
// "&&" shows one "&".
std::string strip_prefixes(const char* text, int len, UINT format, std::vector<int>& underlined);
int char_width(Font* font, char c);
// The lines of text in a rectangle width pixels wide, by format (DT_SINGLELINE,
// DT_WORDBREAK).
std::vector<TextLine> layout_lines(Font* font, const std::string& text, int width, UINT format);
// The left edge of a line (DT_CENTER, DT_RIGHT) and the top of the first one
// (DT_VCENTER, DT_BOTTOM for a single line).
int line_x(const RECT& r, int line_width, UINT format);
int first_line_y(const RECT& r, int line_height, UINT format);

}   // namespace win16
