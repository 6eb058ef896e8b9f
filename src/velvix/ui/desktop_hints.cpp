/*
 * Adds the skip-taskbar and skip-pager states to an X11 window and marks it for all desktops,
 * through xcb calls on Qt's own connection. Names are turned into atoms, the present state list is
 * read, the missing states are appended and the whole list is written back. A final flush sends
 * what is still queued.
 */
#include "velvix/ui/desktop_hints.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace velvix {

namespace {

// xcb hands a reply over as malloc'd memory that the caller must free.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The 0 lets the server create an atom it does not know yet, so None comes back when the request
// fails.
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
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    // A window without the property answers with type None and format 0, which counts as an empty
    // list.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t)};
}

} // namespace

void set_gadget_desktop_hints(QWindow& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    // winId() creates the native window if there is none yet, so there is an id before mapping.
    const auto id = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states = current_states(connection, id, state);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t atom = intern(connection, name);
        if (atom != XCB_ATOM_NONE && std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    // Replacing discards the old list, hence the reading and merging above.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());

    // All desktops, in the form the window-manager conventions give it.
    constexpr uint32_t every_desktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        intern(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &every_desktop);
    // xcb buffers requests; without the flush they could reach the server after the window is
    // mapped.
    xcb_flush(connection);
}

} // namespace velvix
