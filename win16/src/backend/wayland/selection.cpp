// The clipboard and the primary selection (see selection.h). What passes
// through here may be a password: every copy is wiped.
#include "backend/wayland/selection.h"

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "backend/wayland/connection.h"
#include "primary-selection-unstable-v1-client-protocol.h"

namespace win16::wayland {

namespace {

constexpr int kPasteTimeoutMs = 1000;

// The text kinds taken, best first.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
constexpr int kNoText = 3;

// What an offer holds: the best text kind among those it named.
struct OfferKind {
    int best = kNoText;
};

void note_type(void* data, const char* mime) {
    auto* kind = static_cast<OfferKind*>(data);
    for (int i = 0; i < kNoText; ++i)
        if (std::strcmp(mime, kTextTypes[i]) == 0 && i < kind->best) kind->best = i;
}

// One kind of selection: its device and the offer that now holds it.
struct Source {
    void* device = nullptr;
    void* offer = nullptr;   // wl_data_offer or zwp_primary_selection_offer_v1
    OfferKind* kind = nullptr;
    void (*receive)(void* offer, const char* mime, int fd) = nullptr;
    void (*destroy)(void* offer) = nullptr;
};

Source g_clipboard;
Source g_primary;

// The program's own clipboard text while it holds the clipboard.
wl_data_source* g_source = nullptr;
std::string g_source_text;

void drop_offer(Source& s, void* offer) {
    if (offer == nullptr) return;
    delete static_cast<OfferKind*>(wl_proxy_get_user_data(static_cast<wl_proxy*>(offer)));
    s.destroy(offer);
}

void take_selection(Source& s, void* offer) {
    if (offer == s.offer) return;
    drop_offer(s, s.offer);
    s.offer = offer;
    s.kind = offer != nullptr ? static_cast<OfferKind*>(wl_proxy_get_user_data(static_cast<wl_proxy*>(offer)))
                              : nullptr;
}

// Reads what the owner writes into a pipe, until it closes it, the buffer
// is full or a line break has come (the paste takes the first line only),
// within the paste's time: Failed when the owner said too little in time.
ClipboardRead read_from_owner(Source& s, char* out, std::size_t size, std::size_t& length) {
    length = 0;
    if (s.offer == nullptr || s.kind == nullptr || s.kind->best == kNoText || size == 0)
        return ClipboardRead::Empty;
    // Only the read end is non-blocking: the write end is the owner's, and
    // an owner that writes a large selection in one go must be able to
    // block rather than see EAGAIN and give up halfway.
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return ClipboardRead::Failed;
    if (fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK) != 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return ClipboardRead::Failed;
    }
    s.receive(s.offer, kTextTypes[s.kind->best], pipe_fds[1]);
    close(pipe_fds[1]);
    flush();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPasteTimeoutMs);
    std::size_t n = 0;
    bool complete = false;
    while (!complete && n + 1 < size) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{pipe_fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        ssize_t got = read(pipe_fds[0], out + n, size - 1 - n);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        complete = got <= 0 || std::memchr(out + n, '\n', static_cast<std::size_t>(got)) != nullptr ||
                   std::memchr(out + n, '\r', static_cast<std::size_t>(got)) != nullptr;
        if (got > 0) n += static_cast<std::size_t>(got);
    }
    close(pipe_fds[0]);
    if (!complete && n + 1 < size) {
        explicit_bzero(out, n);
        return ClipboardRead::Failed;
    }
    out[n] = '\0';
    length = n;
    return n == 0 ? ClipboardRead::Empty : ClipboardRead::Text;
}

// ---------------------------------------------------------------------------
// The clipboard: wl_data_device

void on_data_offer_type(void* data, wl_data_offer*, const char* mime) {
    note_type(data, mime);
}
void on_source_actions(void*, wl_data_offer*, std::uint32_t) {}
void on_action(void*, wl_data_offer*, std::uint32_t) {}
const wl_data_offer_listener kDataOfferListener{on_data_offer_type, on_source_actions, on_action};

void on_data_offer(void*, wl_data_device*, wl_data_offer* offer) {
    wl_data_offer_add_listener(offer, &kDataOfferListener, new OfferKind);
}
// Offers of drag and drop are let go at once.
void on_drag_enter(void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
                   wl_data_offer* offer) {
    if (offer != nullptr && offer != g_clipboard.offer) drop_offer(g_clipboard, offer);
}
void on_drag_leave(void*, wl_data_device*) {}
void on_drag_motion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void on_drop(void*, wl_data_device*) {}
void on_selection(void*, wl_data_device*, wl_data_offer* offer) {
    take_selection(g_clipboard, offer);
}
const wl_data_device_listener kDataDeviceListener{on_data_offer,  on_drag_enter, on_drag_leave,
                                                  on_drag_motion, on_drop,       on_selection};

// The program's own text, as the owner: short, so one write takes it.
void on_source_target(void*, wl_data_source*, const char*) {}
void on_source_send(void*, wl_data_source*, const char*, int fd) {
    ssize_t ignored = write(fd, g_source_text.data(), g_source_text.size());
    (void)ignored;
    close(fd);
}
void on_source_cancelled(void*, wl_data_source* source) {
    wl_data_source_destroy(source);
    if (source != g_source) return;
    g_source = nullptr;
    explicit_bzero(g_source_text.data(), g_source_text.size());
    g_source_text.clear();
}
void on_source_drop_performed(void*, wl_data_source*) {}
void on_source_finished(void*, wl_data_source*) {}
void on_source_action(void*, wl_data_source*, std::uint32_t) {}
const wl_data_source_listener kDataSourceListener{on_source_target,    on_source_send,
                                                  on_source_cancelled, on_source_drop_performed,
                                                  on_source_finished,  on_source_action};

// ---------------------------------------------------------------------------
// The primary selection

void on_primary_offer_type(void* data, zwp_primary_selection_offer_v1*, const char* mime) {
    note_type(data, mime);
}
const zwp_primary_selection_offer_v1_listener kPrimaryOfferListener{on_primary_offer_type};

void on_primary_data_offer(void*, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
    zwp_primary_selection_offer_v1_add_listener(offer, &kPrimaryOfferListener, new OfferKind);
}
void on_primary_selection(void*, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
    take_selection(g_primary, offer);
}
const zwp_primary_selection_device_v1_listener kPrimaryDeviceListener{on_primary_data_offer, on_primary_selection};

}   // namespace

void selection_start(wl_seat* seat) {
    Globals& g = globals();
    if (g.data_devices != nullptr && g_clipboard.device == nullptr) {
        auto* device = wl_data_device_manager_get_data_device(g.data_devices, seat);
        wl_data_device_add_listener(device, &kDataDeviceListener, nullptr);
        g_clipboard.device = device;
        g_clipboard.receive = [](void* offer, const char* mime, int fd) {
            wl_data_offer_receive(static_cast<wl_data_offer*>(offer), mime, fd);
        };
        g_clipboard.destroy = [](void* offer) { wl_data_offer_destroy(static_cast<wl_data_offer*>(offer)); };
    }
    if (g.primary_devices != nullptr && g_primary.device == nullptr) {
        auto* device = zwp_primary_selection_device_manager_v1_get_device(g.primary_devices, seat);
        zwp_primary_selection_device_v1_add_listener(device, &kPrimaryDeviceListener, nullptr);
        g_primary.device = device;
        g_primary.receive = [](void* offer, const char* mime, int fd) {
            zwp_primary_selection_offer_v1_receive(static_cast<zwp_primary_selection_offer_v1*>(offer), mime, fd);
        };
        g_primary.destroy = [](void* offer) {
            zwp_primary_selection_offer_v1_destroy(static_cast<zwp_primary_selection_offer_v1*>(offer));
        };
    }
}

void selection_stop() {
    take_selection(g_clipboard, nullptr);
    take_selection(g_primary, nullptr);
    for (void* device : {g_clipboard.device, g_primary.device, static_cast<void*>(g_source)})
        if (device != nullptr) wl_proxy_destroy(static_cast<wl_proxy*>(device));
    g_clipboard.device = g_primary.device = nullptr;
    g_source = nullptr;
    explicit_bzero(g_source_text.data(), g_source_text.size());
    g_source_text.clear();
}

// The program's own text is answered from here: asking the compositor for
// it would wait on this very thread.
ClipboardRead read_clipboard(Selection which, char* out, std::size_t size, std::size_t& length) {
    length = 0;
    if (which == Selection::Clipboard && g_source != nullptr) {
        if (size == 0) return ClipboardRead::Empty;
        length = g_source_text.copy(out, size - 1);
        out[length] = '\0';
        return length == 0 ? ClipboardRead::Empty : ClipboardRead::Text;
    }
    return read_from_owner(which == Selection::Primary ? g_primary : g_clipboard, out, size, length);
}

void write_clipboard(const char* utf8) {
    Globals& g = globals();
    if (g.data_devices == nullptr || g_clipboard.device == nullptr) return;
    if (g_source != nullptr) wl_data_source_destroy(g_source);
    explicit_bzero(g_source_text.data(), g_source_text.size());
    g_source_text = utf8;
    g_source = wl_data_device_manager_create_data_source(g.data_devices);
    wl_data_source_add_listener(g_source, &kDataSourceListener, nullptr);
    for (const char* mime : kTextTypes)
        wl_data_source_offer(g_source, mime);
    wl_data_device_set_selection(static_cast<wl_data_device*>(g_clipboard.device), g_source, g.input_serial);
    flush();
}

}   // namespace win16::wayland
