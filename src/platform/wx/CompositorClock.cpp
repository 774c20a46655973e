/*
 * Asks a Wayland compositor which clock it presents by and when a surface's frame was shown. Impl
 * binds the interface on its own queue and has waited for the clock id by the end of its
 * constructor. CompositorClock() makes a short-lived Impl just for that id, while For() keeps one
 * together with the toplevel's surface. Each Request() attaches a feedback object, whose listeners
 * store the answer in Impl when Poll() dispatches the queue. Built without Wayland, the same
 * functions give no clock and no object.
 */
#include "platform/wx/CompositorClock.h"

#if defined(__WXGTK__) && defined(KBR_WITH_WAYLAND)
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <cstring>

#include "platform/posix/SteadyClock.h"
#include "platform/wx/WaylandQueue.h"
#include "presentation-time-client-protocol.h"

// The compositor's presentation interface, bound on an event queue of the
// program's own.
struct FramePresentation::Impl {
    wp_presentation* presentation = nullptr;
    std::optional<int> clock;
    wl_surface* surface = nullptr;
    struct wp_presentation_feedback* feedback = nullptr;
    State state = State::Waiting;
    std::int64_t presentedNs = 0;  // on the compositor's clock
    std::uint32_t refreshNs = 0;   // its output's refresh interval; 0: not said
    std::uint32_t flags = 0;
    // Declared last, so the fields above are initialized before the handler passed to it can write
    // them.
    WaylandQueue wayland;

    explicit Impl(wl_display* display)
        : wayland(display, [this](wl_registry* registry, std::uint32_t name, const char* interface) {
              if (std::strcmp(interface, wp_presentation_interface.name) != 0 || presentation)
                  return;
              // Static because libwayland keeps the pointer to the listener, not a copy.
              static const wp_presentation_listener listener = {
                  [](void* data, wp_presentation*, std::uint32_t clock) {
                      static_cast<Impl*>(data)->clock = static_cast<int>(clock);
                  },
              };
              presentation = static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
              wp_presentation_add_listener(presentation, &listener, this);
          })
    {
        wayland.Roundtrip();  // the globals
        // The compositor sends its clock id in answer to the bind, so this takes a further round
        // trip.
        if (presentation)
            wayland.Roundtrip();  // the presentation clock
    }

    ~Impl()
    {
        // Set only while a request is unanswered: the listeners destroy an answered one and clear
        // the field.
        if (feedback)
            wp_presentation_feedback_destroy(feedback);
        if (presentation)
            wp_presentation_destroy(presentation);
    }

    // Has to exist though it does nothing: libwayland aborts on an event whose listener entry is
    // null.
    static void SyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}

    static void Presented(void* data, struct wp_presentation_feedback* feedback, std::uint32_t secHi, std::uint32_t secLo,
                          std::uint32_t nsec, std::uint32_t refresh, std::uint32_t, std::uint32_t, std::uint32_t flags)
    {
        auto* self = static_cast<Impl*>(data);
        self->refreshNs = refresh;
        self->flags = flags;
        // The seconds come as two 32-bit halves: secHi 1 and secLo 5 make 4294967301.
        const std::uint64_t sec = (static_cast<std::uint64_t>(secHi) << 32) | secLo;
        self->presentedNs = static_cast<std::int64_t>(sec) * 1'000'000'000 + nsec;
        self->state = State::Presented;
        wp_presentation_feedback_destroy(feedback);
        // Cleared so that neither Request() nor the destructor destroys the same proxy again.
        self->feedback = nullptr;
    }

    static void Discarded(void* data, struct wp_presentation_feedback* feedback)
    {
        auto* self = static_cast<Impl*>(data);
        self->state = State::Discarded;
        wp_presentation_feedback_destroy(feedback);
        self->feedback = nullptr;
    }
};

std::optional<int> CompositorClock()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display))
        return std::nullopt;
    return FramePresentation::Impl(gdk_wayland_display_get_wl_display(display)).clock;
}

std::unique_ptr<FramePresentation> FramePresentation::For(GdkWindow* toplevel)
{
    if (!toplevel || !GDK_IS_WAYLAND_WINDOW(toplevel))
        return nullptr;
    auto impl = std::make_unique<Impl>(gdk_wayland_display_get_wl_display(gdk_window_get_display(toplevel)));
    impl->surface = gdk_wayland_window_get_wl_surface(toplevel);
    // All three are needed later: Request() uses the interface and the surface, and Poll()
    // dereferences the clock unchecked.
    if (!impl->presentation || !impl->clock || !impl->surface)
        return nullptr;
    return std::unique_ptr<FramePresentation>(new FramePresentation(std::move(impl)));
}

FramePresentation::FramePresentation(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

FramePresentation::~FramePresentation() = default;

void FramePresentation::Request()
{
    if (m_impl->feedback)
        wp_presentation_feedback_destroy(m_impl->feedback);
    static const wp_presentation_feedback_listener listener = {&Impl::SyncOutput, &Impl::Presented, &Impl::Discarded};
    // Applies to the surface's next commit, so it must be called before the frame is committed.
    m_impl->feedback = wp_presentation_feedback(m_impl->presentation, m_impl->surface);
    wp_presentation_feedback_add_listener(m_impl->feedback, &listener, m_impl.get());
    m_impl->state = State::Waiting;
}

FramePresentation::State FramePresentation::Poll(std::int64_t* presentedUs, Clock::OnsetQuality* quality)
{
    // GDK reads the connection; the events of this queue wait there until dispatched.
    m_impl->wayland.DispatchPending();
    // Moves the time onto the monotonic clock, then to microseconds: 5,000,000,000 ns with an
    // offset of 2,000,000 gives 5,002,000. In any other state the outputs are left untouched.
    if (m_impl->state == State::Presented && presentedUs) {
        *presentedUs = (m_impl->presentedNs + NanosBehindMonotonic(*m_impl->clock)) / 1000;
    }
    if (m_impl->state == State::Presented && quality) {
        // Rounds down, 16,666,667 ns to 16,666 us; an interval the compositor did not give stays
        // 0.
        quality->refreshUs = static_cast<int>(m_impl->refreshNs / 1000);
        quality->flags.clear();
        const std::pair<std::uint32_t, const char*> names[] = {
            {WP_PRESENTATION_FEEDBACK_KIND_VSYNC, "vsync"},
            {WP_PRESENTATION_FEEDBACK_KIND_HW_CLOCK, "hw_clock"},
            {WP_PRESENTATION_FEEDBACK_KIND_HW_COMPLETION, "hw_completion"},
            {WP_PRESENTATION_FEEDBACK_KIND_ZERO_COPY, "zero_copy"},
        };
        // Joins the names of the set bits in table order, such as "vsync+zero_copy".
        for (const auto& [bit, name] : names)
            if (m_impl->flags & bit)
                quality->flags += (quality->flags.empty() ? "" : "+") + std::string(name);
    }
    // The answer stays until the next Request(), so polling again returns it again.
    return m_impl->state;
}
#else
std::optional<int> CompositorClock()
{
    return std::nullopt;
}

// Empty, but defined, since unique_ptr needs a complete type to delete.
struct FramePresentation::Impl {};

std::unique_ptr<FramePresentation> FramePresentation::For(GdkWindow*)
{
    return nullptr;
}

FramePresentation::FramePresentation(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

FramePresentation::~FramePresentation() = default;

void FramePresentation::Request() {}

FramePresentation::State FramePresentation::Poll(std::int64_t*, Clock::OnsetQuality*)
{
    // A final answer, unlike Waiting, which would keep a caller polling.
    return State::Discarded;
}
#endif
