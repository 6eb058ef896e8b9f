/*
 * Marks a window for every virtual desktop and keeps it out of taskbar and pager, by talking to
 * the X server directly through Qt's xcb connection. The entry point resolves the atom names, then
 * takes one of two paths chosen by the moment. Before mapping it merges the hints into the
 * window's own properties; afterwards it sends them as client messages to the root window. Both
 * paths end in one flush, and without an X11 connection nothing happens at all.
 */
#include "velvix/window/desktop_hints.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace velvix {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they must go back through
// free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The 0 is only_if_exists, so an unknown name is created rather than refused. A failed request
// gives XCB_ATOM_NONE. Each call waits for the server's answer.
xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The atoms the window's _NET_WM_STATE holds now: the toolkit adds its own (above, modal) when it
// maps the window and keeps whatever else it finds there.
std::vector<xcb_atom_t> current_states(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property) {
    // The length counts 32-bit units, so up to 1024 atoms are read; the 0 before the window leaves
    // the property in place.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    // A property that was never set still yields a reply, with format 0 and no type, so it ends
    // here as an empty list.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 8 bytes make two atoms. They are copied out because the reply
    // is freed on return.
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t)};
}

constexpr uint32_t kEveryDesktop = 0xFFFFFFFF;

void set_properties(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state,
                    xcb_atom_t desktop, const std::vector<xcb_atom_t>& wanted) {
    std::vector<xcb_atom_t> states = current_states(connection, window, state);
    for (const xcb_atom_t atom : wanted) {
        // Skipping atoms already present keeps the list free of duplicates when the hints are set
        // again.
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    // Replacing writes the whole list, so states found on the window survive only because they
    // were read and merged first.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32,
                        1, &kEveryDesktop);
}

void send_to_root(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                  std::array<uint32_t, 5> data) {
    // Queried for its root field alone: the message must go to the root of the screen this window
    // is on.
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    // The window manager listens on the root with these two masks; the event's window field tells
    // it which window is meant.
    xcb_send_event(connection, 0, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void set_gadget_desktop_hints(QWindow& window, HintMoment moment) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    // winId() creates the native window if there is none yet, so the properties have something to
    // be set on before mapping.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
    const xcb_atom_t desktop = intern(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t skip_taskbar = intern(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skip_pager = intern(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (moment == HintMoment::BeforeMap) {
        set_properties(connection, id, state, desktop, {skip_taskbar, skip_pager});
    } else {
        // A window that is shown again after a change of flags is withdrawn first, and the
        // manager may clear its state after the properties were set; a request is never lost.
        constexpr uint32_t add = 1;
        constexpr uint32_t from_application = 1;
        // One state message carries the action, up to two atoms and then the source; the desktop
        // message has the desktop first and the source second.
        send_to_root(connection, id, state, {add, skip_taskbar, skip_pager, from_application, 0});
        send_to_root(connection, id, desktop, {kEveryDesktop, from_application, 0, 0, 0});
    }
    // xcb buffers requests, so without the flush the last ones could stay unsent until something
    // else flushes the connection.
    xcb_flush(connection);
}

} // namespace velvix
