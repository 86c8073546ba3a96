// Reading a selection on X (see x11_selection.h), following the ICCCM: the
// owner is asked to convert it into a property of a window of ours, and
// tells us with SelectionNotify; a property of type INCR starts a transfer
// in pieces, each a new value of the property that we take by deleting it,
// until an empty one.
#include "backend/x11_selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <string.h>

#include <algorithm>
#include <chrono>

namespace win16 {

namespace {

using Clock = std::chrono::steady_clock;

// How long the owner may take to answer, and to hand over each piece of a
// transfer in pieces; and the most a whole transfer may take.
constexpr std::chrono::milliseconds kAnswerWait{1000};
constexpr std::chrono::milliseconds kTransferWait{5000};

struct Requestor {
    ::Window window = 0;   // ours, never mapped: the owner puts the text in its property
    Atom property = 0;
    Atom utf8 = 0;
    Atom incr = 0;
};

const Requestor& requestor(Display* d) {
    static Requestor r;
    if (r.window == 0) {
        XSetWindowAttributes a{};
        a.event_mask = PropertyChangeMask;
        r.window =
            XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
        r.property = XInternAtom(d, "KELVORA_LITE_PASTE", False);
        r.utf8 = XInternAtom(d, "UTF8_STRING", False);
        r.incr = XInternAtom(d, "INCR", False);
    }
    return r;
}

struct Wanted {
    ::Window window;
    Atom property;
    int type;   // SelectionNotify, or PropertyNotify of a new value
};

Bool is_wanted(Display*, XEvent* e, XPointer arg) {
    const auto* w = reinterpret_cast<const Wanted*>(arg);
    if (e->type != w->type || e->xany.window != w->window) return False;
    return w->type == SelectionNotify ||
                   (e->xproperty.atom == w->property && e->xproperty.state == PropertyNewValue)
               ? True
               : False;
}

// Waits for the event until the deadline; false when it did not come.
bool wait_for(Display* d, Wanted wanted, Clock::time_point deadline, XEvent& e) {
    for (;;) {
        if (XCheckIfEvent(d, &e, is_wanted, reinterpret_cast<XPointer>(&wanted))) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    }
}

// Where the text goes: UTF-8 as it comes, Latin-1 converted, at most
// size-1 bytes and never half a character.
struct Sink {
    char* out;
    std::size_t size;
    std::size_t length = 0;
    bool latin1 = false;

    bool full() const { return length + 1 >= size; }
    void take(const unsigned char* data, std::size_t n) {
        for (std::size_t i = 0; i < n && !full(); ++i) {
            unsigned char c = data[i];
            if (!latin1 || c < 0x80) {
                out[length++] = static_cast<char>(c);
            } else if (length + 2 < size) {
                out[length++] = static_cast<char>(0xC0 | (c >> 6));
                out[length++] = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                break;
            }
        }
        out[length] = 0;
    }
};

// Takes the property's value (deleting it, which asks a transfer in pieces
// for the next) into the sink; its type in type, and false when there is
// none. Only what the sink still has room for crosses the connection.
bool take_property(Display* d, const Requestor& r, Sink& sink, Atom& type) {
    long room = sink.full() ? 0 : static_cast<long>((sink.size - sink.length + 3) / 4);
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, r.window, r.property, 0, room, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success)
        return false;
    if (data != nullptr) {
        std::size_t bytes = count * static_cast<std::size_t>(format / 8);
        if (type != r.incr && format == 8) sink.take(data, bytes);
        explicit_bzero(data, bytes);
        XFree(data);
    }
    XDeleteProperty(d, r.window, r.property);
    XFlush(d);
    return type != None;
}

// The pieces of a transfer, to the empty one that ends it.
SelectionRead take_pieces(Display* d, const Requestor& r, Sink& sink) {
    auto end = Clock::now() + kTransferWait;
    for (;;) {
        XEvent e;
        if (!wait_for(d, Wanted{r.window, r.property, PropertyNotify}, std::min(end, Clock::now() + kAnswerWait),
                      e))
            return SelectionRead::Failed;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* probe = nullptr;
        XGetWindowProperty(d, r.window, r.property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                           &probe);
        if (probe != nullptr) XFree(probe);
        // A new value noted before the transfer began (the INCR property
        // itself) is gone by now; the piece that ends it is there, empty.
        if (type == None) continue;
        if (after == 0) {
            XDeleteProperty(d, r.window, r.property);
            XFlush(d);
            return SelectionRead::Text;
        }
        take_property(d, r, sink, type);
    }
}

// One conversion: the owner answers with the property set, or None when it
// cannot give that target.
SelectionRead convert(Display* d, const Requestor& r, Atom selection, Atom target, Sink& sink) {
    XConvertSelection(d, selection, target, r.property, r.window, CurrentTime);
    XEvent e;
    if (!wait_for(d, Wanted{r.window, r.property, SelectionNotify}, Clock::now() + kAnswerWait, e))
        return SelectionRead::Failed;
    if (e.xselection.property == None) return SelectionRead::Empty;
    Atom type = None;
    if (!take_property(d, r, sink, type)) return SelectionRead::Empty;
    return type == r.incr ? take_pieces(d, r, sink) : SelectionRead::Text;
}

Atom selection_atom(Display* d, bool primary) {
    return primary ? XA_PRIMARY : XInternAtom(d, "CLIPBOARD", False);
}

}   // namespace

SelectionRead x11_read_selection(Display* d, bool primary, char* out, std::size_t size, std::size_t& length) {
    length = 0;
    if (d == nullptr || size == 0) return SelectionRead::Failed;
    out[0] = 0;
    Atom selection = selection_atom(d, primary);
    if (XGetSelectionOwner(d, selection) == None) return SelectionRead::Empty;
    const Requestor& r = requestor(d);
    // What a late answer to an earlier paste left is no answer to this one.
    XDeleteProperty(d, r.window, r.property);
    XSync(d, True);
    Sink sink{out, size};
    SelectionRead read = convert(d, r, selection, r.utf8, sink);
    if (read == SelectionRead::Empty) {
        sink.latin1 = true;
        read = convert(d, r, selection, XA_STRING, sink);
    }
    length = sink.length;
    return read;
}

unsigned long x11_selection_owner(Display* d, bool primary) {
    return d != nullptr ? XGetSelectionOwner(d, selection_atom(d, primary)) : 0;
}

}   // namespace win16
