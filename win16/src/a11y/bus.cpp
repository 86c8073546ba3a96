// The bridge's connection to the AT-SPI bus. A helper thread finds the
// accessibility bus through the session bus, connects, embeds the
// application in the registry's desktop and then only moves bytes: it
// reads what arrived into libdbus's queue and wakes the host's wait, and
// writes what the program queued once the socket takes it. Every request
// is answered on the program's thread, in a11y_service, which runs before
// each wait for input; that thread never blocks on the bus. Without a
// session bus nothing is started; start-up never waits for the bus.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "a11y/a11y.h"

namespace win16::a11y {

namespace {

constexpr int kCallTimeoutMs = 2000;
constexpr int kExitWriteMs = 500;
constexpr const char* kAccessiblePaths = "/org/a11y/atspi/accessible";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";

struct Bridge {
    DBusConnection* bus = nullptr;   // the accessibility bus, once set up
    std::string own_name;            // our unique name on it
    std::string desktop_name;        // the registry's desktop, our root's parent
    std::string desktop_path;
    Backend::Waker wake = nullptr;
    int kick = -1;                      // eventfd: the program queued something to write
    std::atomic<bool> ready{false};     // bus set up: the program's thread may use it
    std::atomic<bool> pending{false};   // something may wait in libdbus's queue
    bool serving = false;               // a11y_service is running (no re-entry)
    bool to_start = false;              // the helper thread is still to be started, with these:
    std::string session_address;        // the session bus announced, empty if none
    std::string direct_address;         // the accessibility bus given directly, empty if none
};

// Lives until the process ends: the helper thread may still be waiting on
// the socket then.
Bridge& bridge() {
    static Bridge* b = new Bridge;
    return *b;
}

DBusConnection* open_bus(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
    if (c != nullptr && !dbus_bus_register(c, &error)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    dbus_error_free(&error);
    if (c != nullptr) dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

void close_bus(DBusConnection* c) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

DBusMessage* call(DBusConnection* c, DBusMessage* m) {
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m, kCallTimeoutMs, &error);
    dbus_error_free(&error);
    dbus_message_unref(m);
    return reply;
}

// The accessibility bus's address, from the session bus's org.a11y.Bus.
std::string accessibility_bus_address(const std::string& session) {
    DBusConnection* c = open_bus(session);
    if (c == nullptr) return {};
    DBusMessage* reply =
        call(c, dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    std::string address;
    const char* text = nullptr;
    if (reply != nullptr && dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
        address = text;
    if (reply != nullptr) dbus_message_unref(reply);
    close_bus(c);
    return address;
}

// Makes our root a child of the registry's desktop.
bool embed(DBusConnection* c, Bridge& b) {
    DBusMessage* m = dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                  "org.a11y.atspi.Socket", "Embed");
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    append_reference(&it, Node::root());
    DBusMessage* reply = call(c, m);
    if (reply == nullptr) return false;
    DBusMessageIter r, ref;
    bool ok = dbus_message_iter_init(reply, &r) && dbus_message_iter_get_arg_type(&r) == DBUS_TYPE_STRUCT;
    if (ok) {
        const char *name = nullptr, *path = nullptr;
        dbus_message_iter_recurse(&r, &ref);
        dbus_message_iter_get_basic(&ref, &name);
        dbus_message_iter_next(&ref);
        dbus_message_iter_get_basic(&ref, &path);
        b.desktop_name = name != nullptr ? name : "";
        b.desktop_path = path != nullptr ? path : "";
    }
    dbus_message_unref(reply);
    return ok;
}

// The objects are read live, never cached: the bulk cache readers ask for
// first is empty.
DBusHandlerResult on_cache_message(DBusConnection* c, DBusMessage* m, void*) {
    if (!dbus_message_is_method_call(m, "org.a11y.atspi.Cache", "GetItems"))
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    DBusMessage* reply = dbus_message_new_method_return(m);
    DBusMessageIter it, items;
    dbus_message_iter_init_append(reply, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", &items);
    dbus_message_iter_close_container(&it, &items);
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

DBusHandlerResult on_message(DBusConnection* c, DBusMessage* m, void*) {
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    Node n = node_from_path(dbus_message_get_path(m));
    DBusMessage* reply = n.kind != Node::Kind::Null ? answer(m, n) : nullptr;
    if (reply == nullptr)
        reply = dbus_message_new_error(
            m, n.kind == Node::Kind::Null ? DBUS_ERROR_UNKNOWN_OBJECT : DBUS_ERROR_UNKNOWN_METHOD,
            "no such object, interface or method");
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

void wake_program(Bridge& b) {
    b.pending = true;
    b.wake();
}

// Tells the helper thread that there is something to write.
void kick_writer(Bridge& b) {
    if (!dbus_connection_has_messages_to_send(b.bus)) return;
    std::uint64_t one = 1;
    if (write(b.kick, &one, sizeof one) < 0) {
        // The counter is full: the thread has been told already.
    }
}

// Waits until the socket has something to read, or takes what is waiting
// to be written; false when the connection is gone.
bool move_bytes(Bridge& b, int fd) {
    short out = dbus_connection_has_messages_to_send(b.bus) ? POLLOUT : 0;
    pollfd p[2] = {{fd, static_cast<short>(POLLIN | out), 0}, {b.kick, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) return errno == EINTR;
    if (p[1].revents & POLLIN) {
        std::uint64_t count = 0;
        if (read(b.kick, &count, sizeof count) < 0) {
            // Nothing to take: another read took it.
        }
    }
    bool alive = dbus_connection_read_write(b.bus, 0);
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) wake_program(b);
    return alive && !(p[0].revents & (POLLHUP | POLLERR | POLLNVAL));
}

// The helper thread: set up, then move bytes until the bus goes away.
void run(std::string session, std::string direct) {
    Bridge& b = bridge();
    std::string address = direct.empty() ? accessibility_bus_address(session) : direct;
    DBusConnection* c = address.empty() ? nullptr : open_bus(address);
    if (c == nullptr) return;
    static const DBusObjectPathVTable objects{nullptr, on_message, nullptr, nullptr, nullptr, nullptr};
    static const DBusObjectPathVTable cache{nullptr, on_cache_message, nullptr, nullptr, nullptr, nullptr};
    b.own_name = dbus_bus_get_unique_name(c);
    if (!dbus_connection_register_fallback(c, kAccessiblePaths, &objects, nullptr) ||
        !dbus_connection_register_object_path(c, kCachePath, &cache, nullptr) || !embed(c, b)) {
        close_bus(c);
        return;
    }
    int fd = -1;
    b.kick = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!dbus_connection_get_unix_fd(c, &fd) || b.kick < 0) {
        close_bus(c);
        return;
    }
    b.bus = c;
    b.ready = true;
    wake_program(b);
    while (move_bytes(b, fd)) {
    }
}

bool announced(const char* address) {
    return address != nullptr && *address != '\0' && std::strcmp(address, "disabled:") != 0;
}

}   // namespace

bool connected() {
    return bridge().ready;
}

const char* own_bus_name() {
    return bridge().own_name.c_str();
}

void append_reference(DBusMessageIter* it, const Node& n) {
    Bridge& b = bridge();
    std::string name = b.own_name, path = object_path(n);
    DBusMessageIter ref;
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &ref);
    const char* name_p = name.c_str();
    const char* path_p = path.c_str();
    dbus_message_iter_append_basic(&ref, DBUS_TYPE_STRING, &name_p);
    dbus_message_iter_append_basic(&ref, DBUS_TYPE_OBJECT_PATH, &path_p);
    dbus_message_iter_close_container(it, &ref);
}

void append_desktop_reference(DBusMessageIter* it) {
    Bridge& b = bridge();
    DBusMessageIter ref;
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &ref);
    const char* name_p = b.desktop_name.c_str();
    const char* path_p = b.desktop_path.empty() ? "/org/a11y/atspi/null" : b.desktop_path.c_str();
    dbus_message_iter_append_basic(&ref, DBUS_TYPE_STRING, &name_p);
    dbus_message_iter_append_basic(&ref, DBUS_TYPE_OBJECT_PATH, &path_p);
    dbus_message_iter_close_container(it, &ref);
}

// The value an event carries besides its numbers: nothing (an integer 0),
// an object, or a text.
struct EventValue {
    const Node* object = nullptr;
    const std::string* text = nullptr;
};

void append_event_value(DBusMessageIter* it, const EventValue& v) {
    DBusMessageIter value;
    const char* signature = v.object != nullptr ? "(so)" : v.text != nullptr ? "s" : "i";
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signature, &value);
    if (v.object != nullptr) {
        append_reference(&value, *v.object);
    } else if (v.text != nullptr) {
        const char* text = v.text->c_str();
        dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &text);
    } else {
        dbus_int32_t zero = 0;
        dbus_message_iter_append_basic(&value, DBUS_TYPE_INT32, &zero);
    }
    dbus_message_iter_close_container(it, &value);
}

// Event signals carry the detail, two numbers, one value and no
// properties: (siiva{sv}).
void send_event(const Node& n, const char* group, const char* member, const char* detail, int detail1, int detail2,
                const EventValue& v) {
    Bridge& b = bridge();
    if (!b.ready) return;
    std::string path = object_path(n);
    std::string interface = std::string("org.a11y.atspi.Event.") + group;
    DBusMessage* m = dbus_message_new_signal(path.c_str(), interface.c_str(), member);
    DBusMessageIter it, props;
    dbus_message_iter_init_append(m, &it);
    dbus_int32_t d1 = detail1, d2 = detail2;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &detail);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &d1);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &d2);
    append_event_value(&it, v);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &props);
    dbus_message_iter_close_container(&it, &props);
    dbus_connection_send(b.bus, m, nullptr);
    dbus_message_unref(m);
    kick_writer(b);
}

void emit(const Node& n, const char* group, const char* member, const char* detail, int detail1, int detail2) {
    send_event(n, group, member, detail, detail1, detail2, EventValue{});
}

void emit_child_event(const Node& parent, const char* detail, int index, const Node& child) {
    send_event(parent, "Object", "ChildrenChanged", detail, index, 0, EventValue{&child, nullptr});
}

void emit_text_event(const Node& n, const char* detail, int offset, int length, const std::string& utf8) {
    send_event(n, "Object", "TextChanged", detail, offset, length, EventValue{nullptr, &utf8});
}

}   // namespace win16::a11y

namespace win16 {

// The helper thread is started by the first a11y_service, once the first
// frame is on the screen: a second thread makes every stdio call of the
// process take a lock, and its setting up takes time of its own, neither of
// which the first frame need wait for.
void a11y_start(Backend::Waker wake) {
    using namespace a11y;
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (wake == nullptr || (off != nullptr && std::strcmp(off, "1") == 0)) return;
    if (!announced(session) && !announced(direct)) return;
    Bridge& b = bridge();
    b.wake = wake;
    b.session_address = announced(session) ? session : "";
    b.direct_address = announced(direct) ? direct : "";
    b.to_start = true;
}

void a11y_service() {
    using namespace a11y;
    Bridge& b = bridge();
    if (b.to_start) {
        b.to_start = false;
        dbus_threads_init_default();
        std::thread(run, b.session_address, b.direct_address).detach();
    }
    if (!b.ready || b.serving || !b.pending.exchange(false)) return;
    b.serving = true;
    while (dbus_connection_dispatch(b.bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    kick_writer(b);
    if (!dbus_connection_get_is_connected(b.bus)) b.ready = false;
    b.serving = false;
}

// The answer to a click that ends the program is still queued when the
// process ends: it is written first, waiting at most kExitWriteMs for a
// reader that takes nothing.
void a11y_finish() {
    using namespace a11y;
    Bridge& b = bridge();
    if (!b.ready) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWriteMs);
    while (dbus_connection_get_is_connected(b.bus) && dbus_connection_has_messages_to_send(b.bus)) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        dbus_connection_read_write(b.bus, static_cast<int>(left.count()));
    }
}

}   // namespace win16
