/*
 * Tells whether transparent windows are composited: a forced answer wins, then X11 is asked for
 * its compositing manager, and other platforms count as able. The X11 answer is not kept, so each
 * call waits for the server and notices a manager that has started or stopped.
 */
#include "cadrelui/translucency.h"

#include <QByteArray>
#include <QGuiApplication>

#ifdef CADREL_HAVE_XCB
#include <QScreen>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace cadrel {

namespace {

std::optional<bool> g_override;

#ifdef CADREL_HAVE_XCB
// An X11 compositing manager owns the selection "_NET_WM_CM_S<screen>" while it runs.
bool x11CompositorRunning()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    // With no connection to ask through, the answer is yes.
    if (!connection)
        return true;
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    // ":0.1" gives screen 1; in "host.lan:0" the dot comes before the colon, so the screen is 0.
    const int screen = dot > colon ? display.mid(dot + 1).toInt() : 0;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    // xcb leaves its replies for the caller to free; a failed owner request gives null, which free
    // accepts.
    std::free(owner);
    std::free(atom);
    return running;
}
#endif

} // namespace

bool translucentWindowsWork()
{
    if (g_override)
        return *g_override;
#ifdef CADREL_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11CompositorRunning();
#endif
    // Wayland, Windows and the offscreen platform always compose windows.
    return true;
}

void setTranslucentWindowsOverride(std::optional<bool> works)
{
    g_override = works;
}

} // namespace cadrel
