// Registration of the layer's own control classes.
#include "internal.h"

namespace win16 {

void register_control_class(LPCSTR name, WNDPROC proc, WORD cursor_id, UINT style) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = 0;
    wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(cursor_id));
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

void mark_control_class(Window* w) {
    if (w->cls != nullptr) w->cls->system = true;
}

}   // namespace win16
