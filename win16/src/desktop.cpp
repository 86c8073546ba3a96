// What the layer asks of the desktop besides windows and input: its
// clipboard and primary selection, in the layer's character set, and its
// bell (MessageBeep). Both go through the backend; a text that passes
// through here is wiped once it has been handed on, since it may be a
// password.
#include <string.h>

#include <algorithm>

#include "charset.h"
#include "internal.h"

namespace win16 {

namespace {

constexpr int kMaxCharacters = 255;
// Room for one character more than is ever taken, each of four UTF-8 bytes.
constexpr std::size_t kStaging = 4 * (kMaxCharacters + 1) + 1;

bool is_line_break(unsigned code) {
    return code == '\r' || code == '\n';
}

}   // namespace

ClipboardText read_clipboard_latin1(Selection which, char* out, int max, int& length) {
    length = 0;
    max = std::clamp(max, 0, kMaxCharacters);
    char utf8[kStaging];
    std::size_t size = 0;
    ClipboardRead got =
        backend() != nullptr ? backend()->read_clipboard(which, utf8, sizeof utf8, size) : ClipboardRead::Empty;
    if (got != ClipboardRead::Text) {
        explicit_bzero(utf8, sizeof utf8);
        return got == ClipboardRead::Failed ? ClipboardText::Failed : ClipboardText::None;
    }
    ClipboardText result = ClipboardText::Whole;
    for (std::size_t at = 0; at < size;) {
        unsigned code = next_code_point(utf8, size, at);
        if (is_line_break(code)) break;
        if (!is_printable_latin1(code)) {
            result = ClipboardText::Unstorable;
            break;
        }
        if (length == max) {
            result = ClipboardText::Longer;
            break;
        }
        out[length++] = static_cast<char>(code);
    }
    explicit_bzero(utf8, sizeof utf8);
    if (result == ClipboardText::Unstorable) {
        explicit_bzero(out, static_cast<std::size_t>(length));
        length = 0;
    }
    return result;
}

void write_clipboard_latin1(const char* text, int length) {
    if (backend() == nullptr || length < 0) return;
    char utf8[kStaging];
    latin1_to_utf8(text, static_cast<std::size_t>(std::min(length, kMaxCharacters)), utf8, sizeof utf8);
    backend()->write_clipboard(utf8);
    explicit_bzero(utf8, sizeof utf8);
}

}   // namespace win16

using namespace win16;

// Every kind of beep is the one bell the desktop has.
void MessageBeep(UINT) {
    if (backend() != nullptr) backend()->beep();
}
