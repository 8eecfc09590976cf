// SPDX-License-Identifier: MIT
#include "platform/x11/x11.h"

#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace x11 {
namespace {

// Null when there is no application object or the platform offers no X11 native interface; every
// public function below returns early on null, which is how they do nothing off X11.
xcb_connection_t *connection()
{
    const auto *app =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// xcb allocates each reply with malloc and leaves freeing it to the caller, so the reply is tied
// to scope with std::free as its deleter.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // Keyed by name alone, so one connection is assumed for the process; a failed intern is stored
    // as XCB_ATOM_NONE and returned from then on without asking again.
    static QHash<QByteArray, xcb_atom_t> cache;
    const QByteArray key(name);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    // Passing false for only-if-exists makes the server create the atom if it has none yet, so a
    // reply always carries a usable atom.
    const auto cookie = xcb_intern_atom(c, false, key.size(), name);
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    cache.insert(key, value);
    return value;
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    ReplyPtr<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    // When the geometry query fails, for example for a window id already destroyed, the first
    // screen's root is used instead.
    return reply ? reply->root : xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

QList<xcb_atom_t> readStates(xcb_connection_t *c, xcb_window_t window, xcb_atom_t netWmState)
{
    // Offset and length count 32-bit units, so at most 1024 atoms are read.
    const auto cookie = xcb_get_property(c, false, window, netWmState, XCB_ATOM_ATOM, 0, 1024);
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr),
                                             &std::free);
    QList<xcb_atom_t> states;
    // A missing property, another type or another format all give an empty list, so the writer
    // then starts from no states at all.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        // The value length is in bytes: 12 bytes give 3 atoms.
        states = QList<xcb_atom_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return states;
}

void setState(QList<xcb_atom_t> &states, xcb_atom_t state, bool on)
{
    // Removing every copy before appending keeps each state at most once and the others in order:
    // [A, B, A] with A on becomes [B, A].
    states.removeAll(state);
    if (on)
        states.append(state);
}

std::optional<uint32_t> readCardinal(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type = XCB_ATOM_CARDINAL)
{
    const auto cookie = xcb_get_property(c, false, window, property, type, 0, 1);
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr),
                                             &std::free);
    // A property of another type comes back with no value, so the length check also covers a type
    // mismatch as well as a missing property.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

void writeCardinal(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, uint32_t value)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, 1,
                        &value);
}

// EWMH requests go to the root window as client messages that the window manager redirects.
void sendToWindowManager(xcb_connection_t *c, xcb_window_t window, xcb_atom_t type,
                         std::initializer_list<uint32_t> data)
{
    // Zero-initialised, so data words not given below and the sequence field are sent as zero.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // Copies the given words in order into the five 32-bit data slots; slots not given stay zero.
    std::copy(data.begin(), data.end(), event.data.data32);
    // Sent to the root with the substructure masks, which the window manager selects there, so it
    // receives the message instead of the client window.
    xcb_send_event(c, false, rootOf(c, window),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

// The EWMH action and source-indication values: 0 removes a state, 1 adds it, and source 1 marks
// the request as an application's.
constexpr uint32_t stateRemove = 0, stateAdd = 1, sourceApplication = 1;
// The _NET_WM_DESKTOP value for a window shown on every workspace.
constexpr uint32_t allDesktops = 0xFFFFFFFF;

std::optional<uint32_t> currentDesktop(xcb_connection_t *c, xcb_window_t window)
{
    // The current workspace is a property of the root of the window's own screen.
    return readCardinal(c, rootOf(c, window), atom(c, "_NET_CURRENT_DESKTOP"));
}

// Qt keeps the window's user time on a separate window where the window manager supports that.
xcb_window_t userTimeWindow(xcb_connection_t *c, xcb_window_t window)
{
    // With no user-time window recorded, the window itself gets the user time.
    return readCardinal(c, window, atom(c, "_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW)
        .value_or(window);
}

} // namespace

void setStatesBeforeMap(WId window, bool above, bool skipTaskbar)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    // The existing list is read first so that states other than these two are written back
    // unchanged.
    QList<xcb_atom_t> states = readStates(c, w, netWmState);
    setState(states, atom(c, "_NET_WM_STATE_ABOVE"), above);
    setState(states, atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), skipTaskbar);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.constData());
    // xcb buffers requests until a flush, so without it the property change could wait behind
    // later requests.
    xcb_flush(c);
}

void requestAbove(WId window, bool above)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    // The data words are action, the state to change, no second state, and the source.
    sendToWindowManager(
        c, w, atom(c, "_NET_WM_STATE"),
        {above ? stateAdd : stateRemove, atom(c, "_NET_WM_STATE_ABOVE"), 0, sourceApplication});
    xcb_flush(c);
}

void setDesktopBeforeMap(WId window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    // When the current workspace cannot be read nothing is written, leaving the choice to the
    // window manager.
    if (const auto desktop = currentDesktop(c, w))
        writeCardinal(c, w, atom(c, "_NET_WM_DESKTOP"), *desktop);
    xcb_flush(c);
}

void requestCurrentDesktop(WId window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    const xcb_atom_t netWmDesktop = atom(c, "_NET_WM_DESKTOP");
    const auto desktop = currentDesktop(c, w);
    const auto onDesktop = readCardinal(c, w, netWmDesktop);
    // Nothing is sent when either value is unknown, when the window is already on the current
    // workspace, or when it is on all of them.
    if (!desktop || !onDesktop || *onDesktop == *desktop || *onDesktop == allDesktops)
        return;
    sendToWindowManager(c, w, netWmDesktop, {*desktop, sourceApplication});
    xcb_flush(c);
}

void requestRestoreWithoutActivating(WId window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    // Only a window carrying _NET_WM_STATE_HIDDEN goes further.
    if (!readStates(c, w, netWmState).contains(hidden))
        return;
    // No one way works everywhere without taking the focus. openbox and xfwm4 restore on this
    // request, but openbox activates a window mapped while minimised; metacity ignores the request
    // and restores on the map, without activating. Sent in this order, openbox has restored the
    // window before the map arrives and ignores the map; the zero user time keeps xfwm4 from
    // activating on the map.
    writeCardinal(c, userTimeWindow(c, w), atom(c, "_NET_WM_USER_TIME"), 0);
    sendToWindowManager(c, w, netWmState, {stateRemove, hidden, 0, sourceApplication});
    xcb_map_window(c, w);
    xcb_flush(c);
}

void resetIdleTime()
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // The reset mode restarts the idle timer without forcing the screen saver on.
    xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
    xcb_flush(c);
}

} // namespace x11
