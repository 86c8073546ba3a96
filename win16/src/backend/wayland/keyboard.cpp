// The keyboard (see keyboard.h). A typed character may be part of a
// password: every copy of one is wiped once handed on.
#include "backend/wayland/keyboard.h"

#include <string.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "backend/wayland/connection.h"
#include "charset.h"
#include "internal.h"

namespace win16::wayland {

namespace {

constexpr int kTextSize = 16;   // the UTF-8 text of one key
constexpr std::int32_t kDefaultRate = 25;
constexpr std::int32_t kDefaultDelay = 600;

struct KeyEntry {
    xkb_keysym_t sym;
    UINT vk;
};

// Keys other than letters and digits, which map by their character.
constexpr std::array<KeyEntry, 28> kKeys{{
    {XKB_KEY_Return, VK_RETURN},  {XKB_KEY_KP_Enter, VK_RETURN},
    {XKB_KEY_Tab, VK_TAB},        {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_Escape, VK_ESCAPE},  {XKB_KEY_BackSpace, VK_BACK},
    {XKB_KEY_Delete, VK_DELETE},  {XKB_KEY_KP_Delete, VK_DELETE},
    {XKB_KEY_Insert, VK_INSERT},  {XKB_KEY_KP_Insert, VK_INSERT},
    {XKB_KEY_space, VK_SPACE},    {XKB_KEY_Left, VK_LEFT},
    {XKB_KEY_Right, VK_RIGHT},    {XKB_KEY_Up, VK_UP},
    {XKB_KEY_Down, VK_DOWN},      {XKB_KEY_KP_Left, VK_LEFT},
    {XKB_KEY_KP_Right, VK_RIGHT}, {XKB_KEY_KP_Up, VK_UP},
    {XKB_KEY_KP_Down, VK_DOWN},   {XKB_KEY_Home, VK_HOME},
    {XKB_KEY_End, VK_END},        {XKB_KEY_KP_Home, VK_HOME},
    {XKB_KEY_KP_End, VK_END},     {XKB_KEY_Prior, VK_PRIOR},
    {XKB_KEY_Next, VK_NEXT},      {XKB_KEY_KP_Prior, VK_PRIOR},
    {XKB_KEY_KP_Next, VK_NEXT},   {XKB_KEY_F1, VK_F1},
}};

struct ModifierKey {
    const char* name;
    UINT vk;
};
constexpr std::array<ModifierKey, 3> kModifiers{{
    {XKB_MOD_NAME_SHIFT, VK_SHIFT},
    {XKB_MOD_NAME_CTRL, VK_CONTROL},
    {XKB_MOD_NAME_ALT, VK_MENU},
}};

struct Repeat {
    int fd = -1;   // timerfd
    std::int32_t rate = kDefaultRate;
    std::int32_t delay = kDefaultDelay;
    xkb_keycode_t code = 0;   // the key repeating, 0 for none
    UINT vk = 0;
    char text[kTextSize] = {};
};

struct Keyboard {
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    xkb_compose_table* compose_table = nullptr;   // made at the first dead key
    xkb_compose_state* compose = nullptr;
    bool compose_tried = false;
    bool fresh = false;                    // no key of it heard yet: the keyboard has just come
    std::array<xkb_keycode_t, 8> held{};   // its keys held at its enter, pressed with the modifiers after it
    std::size_t held_count = 0;
    std::array<bool, kModifiers.size()> modifier_down{};   // as the layer was told
    Repeat repeat;
};

Keyboard g_keyboard;

UINT virtual_key(xkb_keysym_t sym) {
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<UINT>('A' + (sym - XKB_KEY_a));
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<UINT>(sym);
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<UINT>(sym);
    for (const KeyEntry& e : kKeys)
        if (e.sym == sym) return e.vk;
    return 0;
}

// A key's virtual key by its symbol now, else by its first symbol (Ctrl+V
// on a layout whose letters are not Latin).
UINT virtual_key_of(Keyboard& k, xkb_keycode_t code, xkb_keysym_t sym) {
    if (UINT vk = virtual_key(sym)) return vk;
    const xkb_keysym_t* syms = nullptr;
    int n = xkb_keymap_key_get_syms_by_level(k.keymap, code, 0, 0, &syms);
    return n > 0 ? virtual_key(syms[0]) : 0;
}

const char* locale_name() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
    return "C";
}

bool starts_compose(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek) || sym == XKB_KEY_Multi_key;
}

// The compose table is read only when a key that starts a sequence is
// first typed: most runs never need it.
void ensure_compose(Keyboard& k, xkb_keysym_t sym) {
    if (k.compose_tried || !starts_compose(sym)) return;
    k.compose_tried = true;
    k.compose_table = xkb_compose_table_new_from_locale(k.context, locale_name(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (k.compose_table != nullptr) k.compose = xkb_compose_state_new(k.compose_table, XKB_COMPOSE_STATE_NO_FLAGS);
}

// What a pressed key types: the text of a finished compose sequence, none
// while one is under way or was cancelled, else the key's own. Controls
// (Return, Tab, Ctrl+letter) type nothing here: the layer makes those
// characters itself.
void key_text(Keyboard& k, xkb_keycode_t code, xkb_keysym_t sym, char* text) {
    text[0] = '\0';
    ensure_compose(k, sym);
    if (k.compose != nullptr && xkb_compose_state_feed(k.compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(k.compose)) {
            case XKB_COMPOSE_COMPOSING:
                return;
            case XKB_COMPOSE_CANCELLED:
                xkb_compose_state_reset(k.compose);
                return;
            case XKB_COMPOSE_COMPOSED:
                xkb_compose_state_get_utf8(k.compose, text, kTextSize);
                xkb_compose_state_reset(k.compose);
                break;
            case XKB_COMPOSE_NOTHING:
                xkb_state_key_get_utf8(k.state, code, text, kTextSize);
                break;
        }
    } else {
        xkb_state_key_get_utf8(k.state, code, text, kTextSize);
    }
    auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x20 || first == 0x7F) explicit_bzero(text, kTextSize);
}

// ---------------------------------------------------------------------------
// Repeat

void stop_repeat(Repeat& r) {
    if (r.code == 0) return;
    r.code = 0;
    explicit_bzero(r.text, sizeof r.text);
    itimerspec off{};
    timerfd_settime(r.fd, 0, &off, nullptr);
}

timespec milliseconds(std::int32_t ms) {
    return timespec{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
}

void start_repeat(Repeat& r, xkb_keycode_t code, UINT vk, const char* text) {
    stop_repeat(r);
    if (r.fd < 0 || r.rate <= 0) return;
    r.code = code;
    r.vk = vk;
    memcpy(r.text, text, sizeof r.text);
    itimerspec due{milliseconds(1000 / r.rate), milliseconds(r.delay)};
    timerfd_settime(r.fd, 0, &due, nullptr);
}

// ---------------------------------------------------------------------------
// Events

void on_keymap(void*, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    Keyboard& k = g_keyboard;
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(k.context, static_cast<const char*>(text),
                                                    strnlen(static_cast<const char*>(text), size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap == nullptr) return;
    stop_repeat(k.repeat);
    if (k.state != nullptr) xkb_state_unref(k.state);
    if (k.keymap != nullptr) xkb_keymap_unref(k.keymap);
    k.keymap = keymap;
    k.state = xkb_state_new(keymap);
    if (k.compose != nullptr) xkb_compose_state_reset(k.compose);
}

void press(Keyboard& k, xkb_keycode_t code) {
    xkb_keysym_t sym = xkb_state_key_get_one_sym(k.state, code);
    UINT vk = virtual_key_of(k, code, sym);
    char text[kTextSize];
    key_text(k, code, sym, text);
    if (vk != 0) input_key(vk, true);
    if (text[0] != '\0') input_utf8_text(text);
    if ((vk != 0 || text[0] != '\0') && xkb_keymap_key_repeats(k.keymap, code))
        start_repeat(k.repeat, code, vk, text);
    explicit_bzero(text, sizeof text);
}

// The keys held as the keyboard comes to a window were pressed elsewhere,
// and are not the window's; but on a keyboard that has just come (a
// virtual keyboard made for the keys it sends, whose seat had none before)
// they are its first keys. They are pressed once the modifiers that always
// follow the enter are known (the Ctrl of a Ctrl+V).
void on_enter(void*, wl_keyboard*, std::uint32_t serial, wl_surface*, wl_array* keys) {
    Keyboard& k = g_keyboard;
    globals().input_serial = serial;
    stop_repeat(k.repeat);
    k.held_count = 0;
    if (!std::exchange(k.fresh, false)) return;
    const auto* held = static_cast<const std::uint32_t*>(keys->data);
    for (std::size_t i = 0; i < keys->size / sizeof *held && k.held_count < k.held.size(); ++i)
        k.held[k.held_count++] = held[i] + 8;
}

void on_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {
    stop_repeat(g_keyboard.repeat);
}

void on_key(void*, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    Keyboard& k = g_keyboard;
    if (k.state == nullptr) return;
    xkb_keycode_t code = key + 8;
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
        if (code == k.repeat.code) stop_repeat(k.repeat);
        if (UINT vk = virtual_key_of(k, code, xkb_state_key_get_one_sym(k.state, code))) input_key(vk, false);
        return;
    }
    globals().input_serial = serial;
    press(k, code);
}

// Shift, Ctrl and Alt as the layer's keys, from what is held now.
void on_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                  std::uint32_t locked, std::uint32_t group) {
    Keyboard& k = g_keyboard;
    if (k.state == nullptr) return;
    xkb_state_update_mask(k.state, depressed, latched, locked, 0, 0, group);
    for (std::size_t i = 0; i < kModifiers.size(); ++i) {
        bool down = xkb_state_mod_name_is_active(k.state, kModifiers[i].name, XKB_STATE_MODS_DEPRESSED) > 0;
        if (down == k.modifier_down[i]) continue;
        k.modifier_down[i] = down;
        input_key(kModifiers[i].vk, down);
    }
    std::size_t held = std::exchange(k.held_count, 0);
    for (std::size_t i = 0; i < held; ++i)
        press(k, k.held[i]);
}

void on_repeat_info(void*, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    g_keyboard.repeat.rate = rate;
    g_keyboard.repeat.delay = delay;
}

const wl_keyboard_listener kKeyboardListener{on_keymap, on_enter, on_leave, on_key, on_modifiers, on_repeat_info};

}   // namespace

void keyboard_start(wl_seat* seat) {
    Keyboard& k = g_keyboard;
    if (k.keyboard != nullptr) return;
    if (k.context == nullptr) k.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (k.repeat.fd < 0) k.repeat.fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    k.keyboard = wl_seat_get_keyboard(seat);
    k.fresh = true;
    wl_keyboard_add_listener(k.keyboard, &kKeyboardListener, nullptr);
}

void keyboard_stop() {
    Keyboard& k = g_keyboard;
    stop_repeat(k.repeat);
    if (k.keyboard != nullptr && wl_keyboard_get_version(k.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(k.keyboard);
    else if (k.keyboard != nullptr)
        wl_keyboard_destroy(k.keyboard);
    k.keyboard = nullptr;
}

int keyboard_repeat_fd() {
    return g_keyboard.repeat.fd;
}

// Repeats that fell due while the program was busy are not made up for:
// one comes per wake.
void keyboard_repeat() {
    Repeat& r = g_keyboard.repeat;
    std::uint64_t expirations = 0;
    if (read(r.fd, &expirations, sizeof expirations) != sizeof expirations || r.code == 0) return;
    if (r.vk != 0) input_key(r.vk, true);
    if (r.text[0] != '\0') input_utf8_text(r.text);
}

}   // namespace win16::wayland
