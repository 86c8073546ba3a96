// The modal alert box through which every message reaches the user.
#pragma once

#include <win16.h>

// Icon numbers: the program passes 0 or 1; the stop icon serves the
// fatal-error box only.
inline constexpr WORD kIconNone = 0;
inline constexpr WORD kIconExclamation = 1;
inline constexpr WORD kIconStop = 2;

// Shows text ("|" starts a new line) above a row of buttons (captions
// separated by "|", blanks next to a "|" belong to the caption) and waits
// until one is chosen. Returns its number counting from 1, or 2 for Escape.
// defaultButton has the focus and the default look at first.
WORD AlertBox(WORD icon, const char* text, WORD defaultButton, const char* captions);
