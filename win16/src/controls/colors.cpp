// What a control draws with: the colours its parent chooses for it through
// WM_CTLCOLOR, and its font.
#include "internal.h"

namespace win16 {

HBRUSH control_color(Window* control, HDC hdc, WORD kind) {
    LRESULT answer = 0;
    if (control->parent != 0)
        answer = SendMessage(control->parent, WM_CTLCOLOR, hdc, MAKELPARAM(control->handle, kind));
    if (answer != 0) return static_cast<HBRUSH>(answer);
    // A parent that leaves the choice to the system gets window text on the
    // window colour.
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    SetBkMode(hdc, OPAQUE);
    return GetSysColorBrush(COLOR_WINDOW);
}

Font* control_font(Window* control) {
    GdiObject* object = control->font != 0 ? gdi_object(control->font) : nullptr;
    if (object != nullptr && object->kind == GdiKind::Font && object->font != nullptr) return object->font;
    return system_font();
}

}   // namespace win16
