// Kept apart: Xlib's names (Font, Window, ...) clash with the program's own.
#include "platform/wx/DisplayTime.h"

#include <wx/window.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/posix/SteadyClock.h"
#include "platform/wx/CompositorClock.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/extensions/Xdamage.h>
#include <gdk/gdkx.h>
// Last: Xlib's header for extensions (XESetWireToEvent), with macros of its own.
#include <X11/Xlibint.h>
#undef min
#undef max
#endif
#endif

namespace {

// How long a frame's presentation is waited for before the end of its drawing
// stands for it, and how often it is looked for meanwhile.
constexpr int kPresentationWaitMs = 250;
constexpr int kPresentationPollMs = 1;

#if defined(__WXGTK__) && defined(GDK_WINDOWING_X11)
// A compositing window manager's word that it has drawn a frame of a window
// (_NET_WM_FRAME_DRAWN) carries its own time of the drawing, in microseconds of the
// X server's clock. GTK takes the message for itself before any filter of the
// program's sees it, so it is read where Xlib turns it from the wire into an event:
// as soon as it is read off the connection, whoever reads it.
struct FrameDrawn {
    unsigned long window = 0;
    std::int64_t drawnUs = 0;  // on the X server's clock
};
Atom g_frameDrawnAtom = None;
Bool (*g_wireToClientMessage)(Display*, XEvent*, xEvent*) = nullptr;
std::array<FrameDrawn, 8> g_framesDrawn;  // the latest, round
std::size_t g_framesDrawnCount = 0;

Bool NoteFrameDrawn(Display* display, XEvent* event, xEvent* wire)
{
    const Bool converted = g_wireToClientMessage(display, event, wire);
    if (converted && event->type == ClientMessage && event->xclient.message_type == g_frameDrawnAtom &&
        event->xclient.format == 32) {
        const auto low = static_cast<std::uint32_t>(event->xclient.data.l[2]);
        const auto high = static_cast<std::uint32_t>(event->xclient.data.l[3]);
        g_framesDrawn[g_framesDrawnCount++ % g_framesDrawn.size()] = {
            event->xclient.window, static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low)};
    }
    return converted;
}

void WatchFramesDrawn(Display* display)
{
    if (g_wireToClientMessage)
        return;
    g_frameDrawnAtom = XInternAtom(display, "_NET_WM_FRAME_DRAWN", False);
    g_wireToClientMessage = XESetWireToEvent(display, ClientMessage, &NoteFrameDrawn);
}

// The first frame of the window the window manager drew at or after fromUs, on the
// monotonic clock. The X server's clock is taken as the monotonic clock where the
// two agree to within a second (Xorg, Xvfb and Xwayland keep CLOCK_MONOTONIC);
// elsewhere nothing is known.
std::optional<std::int64_t> FrameDrawnSince(unsigned long window, std::int64_t fromUs)
{
    const std::int64_t now = SteadyClock::MonotonicMicros();
    std::optional<std::int64_t> first;
    const std::size_t kept = std::min(g_framesDrawnCount, g_framesDrawn.size());
    for (std::size_t i = 0; i < kept; ++i) {
        const FrameDrawn& frame = g_framesDrawn[i];
        if (frame.window != window || std::llabs(frame.drawnUs - now) > 1'000'000)
            continue;
        if (frame.drawnUs >= fromUs && (!first || frame.drawnUs < *first))
            first = frame.drawnUs;
    }
    return first;
}
#endif

}  // namespace

struct DisplayTime::Impl {
    wxWindow& window;
    Handler handler;
#ifdef __WXGTK__
    GdkWindow* toplevel = nullptr;  // where the marker property is changed (X11)
    bool x11 = false;
    unsigned long marker = 0;       // the property's atom
    unsigned long frameTimingsAtom = 0;
    std::int64_t wmDone = 0;        // when the window manager's word on the awaited frame came; 0: not yet
    std::unique_ptr<FramePresentation> presentation = nullptr;  // Wayland, where the compositor tells
    GdkFrameClock* frameClock = nullptr;
    gulong afterPaint = 0;
    bool frameWanted = false;
    gint64 frame = -1;              // the frame whose presentation is awaited
    std::int64_t paintedUs = 0;     // when the program had painted it
    std::int64_t drawn = 0;         // when its drawing was done
    // The screen's own change: where the window manager composes the screen in the
    // X server, the server stamps each change of the root window's pixels (Damage
    // extension). The first change over the window after the paint is when the
    // picture reached the screen, stamped in whole milliseconds, never after it.
    int damageEvents = -1;          // the extension's first event code; -1: none
    unsigned long damage = 0;       // watching the root window while a frame is awaited
    bool damageCreated = false;     // its first report, the whole window at its making, still to come
    GdkRectangle area{};            // the window on the root window
    std::optional<std::int64_t> changedUs = std::nullopt;
    guint poll = 0;
    int polls = 0;

    // The toplevel's X window and the marker; false before the window is realized.
    bool Prepare()
    {
        if (toplevel)
            return true;
        GtkWidget* widget = window.GetHandle();
        GdkWindow* top = widget ? gtk_widget_get_window(gtk_widget_get_toplevel(widget)) : nullptr;
        if (!top)
            return false;
        toplevel = top;
#ifdef GDK_WINDOWING_X11
        if (GDK_IS_X11_WINDOW(top)) {
            x11 = true;
            gdk_window_set_events(top, static_cast<GdkEventMask>(gdk_window_get_events(top) | GDK_PROPERTY_CHANGE_MASK));
            marker = XInternAtom(GDK_WINDOW_XDISPLAY(top), "_KBR_DORIN_DISPLAYED", False);
            frameTimingsAtom = XInternAtom(GDK_WINDOW_XDISPLAY(top), "_NET_WM_FRAME_TIMINGS", False);
            WatchFramesDrawn(GDK_WINDOW_XDISPLAY(top));
            gdk_window_add_filter(top, &Impl::Filter, this);
            int errors = 0;
            if (XDamageQueryExtension(GDK_WINDOW_XDISPLAY(top), &damageEvents, &errors))
                gdk_window_add_filter(nullptr, &Impl::DamageFilter, this);
            else
                damageEvents = -1;
        }
#endif
        presentation = FramePresentation::For(top);
        frameClock = gtk_widget_get_frame_clock(widget);
        if (frameClock)
            afterPaint = g_signal_connect_swapped(frameClock, "after-paint", G_CALLBACK(&Impl::FrameDone), this);
        return true;
    }

#ifdef GDK_WINDOWING_X11
    // A compositing window manager that says when each frame was drawn and shown
    // (mutter does) puts the picture on the screen later than the server has it:
    // its word is the one to go by. Without one, the server's own time is.
    bool WindowManagerReportsFrames() const
    {
        return gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(toplevel),
                                                   gdk_atom_intern_static_string("_NET_WM_FRAME_DRAWN"));
    }

    static GdkFilterReturn Filter(GdkXEvent* raw, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        const XEvent* event = static_cast<const XEvent*>(raw);
        // The window manager's word that a frame is out, sent as soon as its copy
        // of it is done; it carries a presentation time only where the screen
        // reports one. GTK reads it too, so it is passed on.
        if (event->type == ClientMessage && event->xclient.message_type == self->frameTimingsAtom) {
            if (self->poll && !self->wmDone)
                self->wmDone = SteadyClock::MonotonicMicros();
            return GDK_FILTER_CONTINUE;
        }
        if (event->type != PropertyNotify || event->xproperty.atom != self->marker)
            return GDK_FILTER_CONTINUE;
        // The server's time in whole milliseconds of the monotonic clock, which wraps.
        const std::int64_t now = SteadyClock::MonotonicMicros();
        const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(now / 1000) -
                                                   static_cast<std::uint32_t>(event->xproperty.time));
        self->handler((now / 1000 - age) * 1000, 1000, "x11-property", {});
        return GDK_FILTER_REMOVE;
    }

    // Watches the root window from the end of the paint: the request goes out with
    // the frame's drawing, before the window manager can have drawn it.
    void WatchScreen()
    {
        changedUs.reset();
        if (damageEvents < 0 || damage)
            return;
        Display* display = GDK_WINDOW_XDISPLAY(toplevel);
        gdk_window_get_origin(toplevel, &area.x, &area.y);
        area.width = gdk_window_get_width(toplevel);
        area.height = gdk_window_get_height(toplevel);
        damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
        damageCreated = true;
    }
    void StopWatchingScreen()
    {
        if (damage)
            XDamageDestroy(GDK_WINDOW_XDISPLAY(toplevel), damage);
        damage = 0;
    }

    static GdkFilterReturn DamageFilter(GdkXEvent* raw, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        const XEvent* event = static_cast<const XEvent*>(raw);
        if (!self->damage || event->type != self->damageEvents + XDamageNotify)
            return GDK_FILTER_CONTINUE;
        const auto* change = reinterpret_cast<const XDamageNotifyEvent*>(event);
        if (change->damage != self->damage)
            return GDK_FILTER_CONTINUE;
        if (self->damageCreated) {
            self->damageCreated = false;
            return GDK_FILTER_REMOVE;
        }
        const GdkRectangle changed = {change->area.x, change->area.y, change->area.width, change->area.height};
        if (!gdk_rectangle_intersect(&changed, &self->area, nullptr))
            return GDK_FILTER_REMOVE;
        const std::int64_t now = SteadyClock::MonotonicMicros();
        const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(now / 1000) -
                                                   static_cast<std::uint32_t>(change->timestamp));
        const std::int64_t at = (now / 1000 - age) * 1000;
        // A change within the millisecond the paint ended in may be this frame's.
        if (at + 999 >= self->paintedUs && (!self->changedUs || at < *self->changedUs))
            self->changedUs = at;
        return GDK_FILTER_REMOVE;
    }
#endif

    static void FrameDone(Impl* self)
    {
        if (!self->frameWanted)
            return;
        self->frameWanted = false;
        gdk_display_sync(gdk_window_get_display(self->toplevel));
        self->drawn = SteadyClock::MonotonicMicros();
        if (!self->x11 && !self->presentation) {
            self->handler(self->drawn, 1, "drawn", {});
            return;
        }
        self->frame = gdk_frame_clock_get_frame_counter(self->frameClock);
        self->polls = 0;
        self->wmDone = 0;
        if (!self->poll)
            self->poll = g_timeout_add(kPresentationPollMs, &Impl::LookForPresentation, self);
    }

    // The compositor's word on the frame comes some time after it.
    static gboolean LookForPresentation(gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        bool known = false;
        std::optional<std::int64_t> shown;
        const char* method = "drawn";
        Clock::OnsetQuality quality;
        if (self->presentation) {
            std::int64_t at = 0;
            const FramePresentation::State state = self->presentation->Poll(&at, &quality);
            known = state != FramePresentation::State::Waiting;
            if (state == FramePresentation::State::Presented) {
                shown = at;
                method = "wayland-presentation";
            }
        } else {
            // An X11 window manager's report, which GTK keeps with the frame's
            // timings, its times turned into those of the monotonic clock: the
            // presentation time where the screen gives one. Else the window
            // manager's own time of drawing the frame (its copy onto the screen
            // follows at once, so the square may be shown a little after it,
            // never before); else, where that could not be read, the arrival of
            // its word that the frame is out, which may come late.
            GdkFrameTimings* timings = gdk_frame_clock_get_timings(self->frameClock, self->frame);
            known = timings && gdk_frame_timings_get_complete(timings);
            const gint64 presented = known ? gdk_frame_timings_get_presentation_time(timings) : 0;
            if (known)
                quality.refreshUs = static_cast<int>(gdk_frame_timings_get_refresh_interval(timings));
            const auto frameDrawn = FrameDrawnSince(GDK_WINDOW_XID(self->toplevel), self->paintedUs);
            if (presented > 0) {
                shown = presented;
                method = "wm-presentation";
            } else if (frameDrawn) {
                shown = *frameDrawn;
                method = "wm-drawn";
            } else if (self->wmDone) {
                shown = self->wmDone;
                method = "wm-frame-drawn";
            }
            // The window manager's time of drawing is taken after its copy to the
            // screen is done, by as much as it is kept from taking it: the screen's
            // own change, where the server saw one, is no later than the picture.
            if (presented <= 0 && self->changedUs && (!shown || *self->changedUs < *shown)) {
                shown = self->changedUs;
                method = "x11-damage";
            }
        }
        if (!known && ++self->polls * kPresentationPollMs < kPresentationWaitMs)
            return G_SOURCE_CONTINUE;
        self->poll = 0;
#ifdef GDK_WINDOWING_X11
        if (self->x11)
            self->StopWatchingScreen();
#endif
        const bool stamped = std::string_view(method) == "x11-damage";
        self->handler(shown.value_or(self->drawn), stamped ? 1000 : 1, shown ? method : "drawn", quality);
        return G_SOURCE_REMOVE;
    }
#endif
};

DisplayTime::DisplayTime(wxWindow& window, Handler handler) : m_impl(new Impl{window, std::move(handler)})
{
}

DisplayTime::~DisplayTime()
{
#ifdef __WXGTK__
#ifdef GDK_WINDOWING_X11
    if (m_impl->x11) {
        gdk_window_remove_filter(m_impl->toplevel, &Impl::Filter, m_impl.get());
        if (m_impl->damageEvents >= 0)
            gdk_window_remove_filter(nullptr, &Impl::DamageFilter, m_impl.get());
        m_impl->StopWatchingScreen();
    }
#endif
    if (m_impl->frameClock)
        g_signal_handler_disconnect(m_impl->frameClock, m_impl->afterPaint);
    if (m_impl->poll)
        g_source_remove(m_impl->poll);
#endif
}

void DisplayTime::AfterPaint()
{
#ifdef __WXGTK__
    if (!m_impl->Prepare()) {
        m_impl->handler(SteadyClock::MonotonicMicros(), 1, "clock", {});
        return;
    }
#ifdef GDK_WINDOWING_X11
    if (m_impl->x11 && !m_impl->WindowManagerReportsFrames()) {
        // Queued, not flushed: it leaves with the frame's drawing, right behind it.
        XChangeProperty(GDK_WINDOW_XDISPLAY(m_impl->toplevel), GDK_WINDOW_XID(m_impl->toplevel), m_impl->marker,
                        XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        return;
    }
#endif
    if (m_impl->presentation)
        m_impl->presentation->Request();  // the frame this paint is drawn into
    m_impl->frameWanted = true;
    m_impl->paintedUs = SteadyClock::MonotonicMicros();
#ifdef GDK_WINDOWING_X11
    if (m_impl->x11)
        m_impl->WatchScreen();
#endif
#else
    m_impl->handler(SteadyClock::MonotonicMicros(), 1, "clock", {});
#endif
}
