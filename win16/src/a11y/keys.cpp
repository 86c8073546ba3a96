// The keys that take the user to a control from anywhere in its window (the
// program's accelerators), told to a screen reader: as a control's key
// binding, and in its window's description, which a reader says when the
// window comes up, so that what Tab passes by is not out of reach. Left out:
// keys other than letters, digits and F1 to F12, which are not named.
#include <array>
#include <cctype>

#include "a11y/a11y.h"

namespace win16::a11y {

namespace {

enum class KeyText { Spoken, Binding };   // "Alt+S", or "<Alt>s" as toolkits write key bindings

struct ModifierName {
    BYTE flag;
    const char* spoken;
    const char* binding;
};
constexpr std::array<ModifierName, 3> kModifiers{{
    {FCONTROL, "Ctrl+", "<Control>"},
    {FSHIFT, "Shift+", "<Shift>"},
    {FALT, "Alt+", "<Alt>"},
}};

std::string key_name(WORD vk, KeyText style) {
    if (vk >= VK_F1 && vk < VK_F1 + 12) return "F" + std::to_string(vk - VK_F1 + 1);
    bool letter = vk >= 'A' && vk <= 'Z';
    if (letter || (vk >= '0' && vk <= '9'))
        return std::string(1, static_cast<char>(letter && style == KeyText::Binding ? std::tolower(vk) : vk));
    return {};
}

std::string key_text(const Accelerator& a, KeyText style) {
    std::string key = key_name(a.key, style);
    if (key.empty()) return {};
    std::string text;
    for (const ModifierName& m : kModifiers)
        if (a.flags & m.flag) text += style == KeyText::Spoken ? m.spoken : m.binding;
    return text + key;
}

std::optional<Accelerator> accelerator_of(const Window* control) {
    if (control == nullptr || control->parent == 0 || control->id == 0) return std::nullopt;
    return accelerator_for_command(control->id);
}

}   // namespace

// In the form "mnemonic;path;accelerator", the key as the accelerator: the
// part a reader speaks with the object.
std::string key_binding(const Node& n) {
    if (n.kind != Node::Kind::Window) return {};
    std::optional<Accelerator> a = accelerator_of(window_from_handle(n.hwnd));
    std::string key = a ? key_text(*a, KeyText::Binding) : std::string();
    return key.empty() ? key : ";;" + key;
}

// "Help: F1. Servers: Alt+S." for each control of the window that a key
// reaches, in creation order.
std::string keys_description(HWND top_level) {
    const Window* top = window_from_handle(top_level);
    if (top == nullptr) return {};
    std::string said;
    for (HWND c : top->children) {
        std::optional<Accelerator> a = accelerator_of(window_from_handle(c));
        std::string key = a ? key_text(*a, KeyText::Spoken) : std::string();
        std::string name = name_of(Node::window(c));
        if (key.empty() || name.empty()) continue;
        if (!said.empty()) said += ' ';
        said += name + ": " + key + ".";
    }
    return said;
}

}   // namespace win16::a11y
