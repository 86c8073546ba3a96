// Accelerator tables: keys that give a window a command from wherever the
// focus is inside it, looked at by the program's message loop before the
// dialog manager. A table is read from the module's resources once and kept
// for the whole run; a resource is untrusted bytes, and a trailing part too
// short for an entry is ignored.
#include <algorithm>
#include <vector>

#include "internal.h"

namespace win16 {

namespace {

constexpr std::size_t kEntrySize = 5;   // BYTE flags, WORD key, WORD command
constexpr BYTE kModifierFlags = FSHIFT | FCONTROL | FALT;

struct Table {
    HACCEL handle = 0;
    WORD resource_id = 0;
    std::vector<Accelerator> entries;
};

std::vector<Table> s_tables;
HACCEL s_next_handle = 1;

std::vector<Accelerator> parse(std::span<const std::uint8_t> bytes) {
    std::vector<Accelerator> entries;
    for (std::size_t at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize) {
        Accelerator a;
        a.flags = bytes[at];
        a.key = static_cast<WORD>(bytes[at + 1] | (bytes[at + 2] << 8));
        a.command = static_cast<WORD>(bytes[at + 3] | (bytes[at + 4] << 8));
        entries.push_back(a);
    }
    return entries;
}

const Table* table_of(HACCEL handle) {
    auto at = std::find_if(s_tables.begin(), s_tables.end(), [&](const Table& t) { return t.handle == handle; });
    return at == s_tables.end() ? nullptr : &*at;
}

// Shift, Ctrl and Alt as they were when the message was sent.
BYTE modifiers_held() {
    BYTE held = 0;
    if (GetKeyState(VK_SHIFT) < 0) held |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) held |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0) held |= FALT;
    return held;
}

const Accelerator* match(const Table& table, WPARAM key) {
    BYTE held = modifiers_held();
    for (const Accelerator& a : table.entries)
        if ((a.flags & FVIRTKEY) && a.key == key && (a.flags & kModifierFlags) == held) return &a;
    return nullptr;
}

}   // namespace

std::optional<Accelerator> accelerator_for_command(WORD command) {
    for (const Table& t : s_tables)
        for (const Accelerator& a : t.entries)
            if ((a.flags & FVIRTKEY) && a.command == command) return a;
    return std::nullopt;
}

void forget_accelerator_tables() {
    s_tables.clear();
}

}   // namespace win16

using namespace win16;

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name) {
    if (hInstance == 0) return 0;
    auto resource = module_resource(RT_ACCELERATOR, name);
    if (!resource) return 0;
    for (const Table& t : s_tables)
        if (t.resource_id == resource->first) return t.handle;
    std::vector<Accelerator> entries = parse(resource->second);
    if (entries.empty()) return 0;
    HACCEL handle = s_next_handle++;
    if (s_next_handle == 0) s_next_handle = 1;
    s_tables.push_back(Table{handle, resource->first, std::move(entries)});
    return handle;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
    Window* w = window_from_handle(hwnd);
    const Table* t = table_of(table);
    if (w == nullptr || t == nullptr || msg == nullptr || msg->message != WM_KEYDOWN) return 0;
    Window* target = window_from_handle(msg->hwnd);
    if (target != w && !is_descendant(w, target)) return 0;
    const Accelerator* a = match(*t, msg->wParam);
    if (a == nullptr) return 0;
    SendMessage(hwnd, WM_COMMAND, a->command, MAKELPARAM(0, 1));
    return 1;
}
