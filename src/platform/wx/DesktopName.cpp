#include "platform/DesktopName.h"

#ifdef __WXGTK__
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif
#ifdef KBR_WITH_WAYLAND
#include <gdk/gdkwayland.h>
#include <sys/socket.h>
#include <wayland-client.h>
#endif
#endif

#include <fstream>

namespace {

[[maybe_unused]] std::string CommandName(long pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

#if defined(__WXGTK__) && defined(GDK_WINDOWING_X11)
// A window's name as it gives it (_NET_WM_NAME, else WM_NAME); empty without one.
std::string WindowName(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const Atom property : {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME}) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        gdk_x11_display_error_trap_push(gdk_display_get_default());  // the window may be gone
        const int status = XGetWindowProperty(display, window, property, 0, 256, False,
                                              property == XA_WM_NAME ? XA_STRING : utf8, &type, &format, &count,
                                              &after, &data);
        gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
        std::string name;
        if (status == Success && data && format == 8)
            name.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        if (!name.empty())
            return name;
    }
    return {};
}

// A property's one 32-bit value (a CARDINAL, a WINDOW); 0 where the window has none.
unsigned long OneValue(Display* display, Window window, const char* name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(gdk_display_get_default());  // the window may be gone
    const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type,
                                          &actual, &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    unsigned long value = 0;
    if (status == Success && data && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data);  // format 32 comes as longs
    if (data)
        XFree(data);
    return value;
}

// The name of a window's process, where it says which (_NET_WM_PID).
std::string ProcessName(Display* display, Window window)
{
    const auto pid = static_cast<long>(OneValue(display, window, "_NET_WM_PID", XA_CARDINAL));
    return pid > 0 ? CommandName(pid) : std::string();
}

// The window manager's name, from the window it names itself on (the EWMH check).
std::string WindowManagerName(Display* display)
{
    const Window check = OneValue(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return check != None ? WindowName(display, check) : std::string();
}
#endif

#if defined(__WXGTK__) && defined(KBR_WITH_WAYLAND)
// The name of the process at the other end of the Wayland connection: the
// compositor, which the protocol does not name.
std::string PeerName(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
        return {};
    return CommandName(peer.pid);
}
#endif

}  // namespace

DesktopName DescribeDesktop()
{
    DesktopName desktop;
#ifdef __WXGTK__
    GdkDisplay* display = gdk_display_get_default();
#ifdef KBR_WITH_WAYLAND
    if (display && GDK_IS_WAYLAND_DISPLAY(display)) {
        desktop.system = "Wayland";
        desktop.compositor = PeerName(wl_display_get_fd(gdk_wayland_display_get_wl_display(display)));
        if (desktop.compositor.empty())
            desktop.compositor = "?";  // there always is one
        return desktop;
    }
#endif
#ifdef GDK_WINDOWING_X11
    if (display && GDK_IS_X11_DISPLAY(display)) {
        desktop.system = "X11";
        // Whatever composes the screen holds the compositing manager's selection
        // (a window manager that composites holds it itself).
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x));
        if (const Window owner = XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)); owner != None) {
            desktop.compositor = WindowName(x, owner);
            if (desktop.compositor.empty())
                desktop.compositor = ProcessName(x, owner);
            if (desktop.compositor.empty())
                desktop.compositor = WindowManagerName(x);  // a window manager composing itself (mutter)
            if (desktop.compositor.empty())
                desktop.compositor = "?";  // one that gives no name
        }
    }
#endif
#endif
    return desktop;
}
