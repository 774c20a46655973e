#include "platform/wx/InputTimestamps.h"

#if defined(__WXGTK__) && defined(KBR_WITH_WAYLAND)
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>

#include "input-timestamps-unstable-v1-client-protocol.h"
#include "platform/posix/SteadyClock.h"
#include "platform/wx/CompositorClock.h"
#include "platform/wx/WaylandQueue.h"

// Bound on an event queue of the program's own, as the presentation feedback is:
// GDK reads the connection, and the stamps wait in this queue until looked at. The
// compositor sends each stamp right before its event, so by the time GDK hands the
// event on, its stamp is here.
struct InputTimestamps::Impl {
    zwp_input_timestamps_manager_v1* manager = nullptr;
    zwp_input_timestamps_v1* keyboard = nullptr;
    zwp_input_timestamps_v1* pointer = nullptr;
    int clock = -1;
    std::array<std::int64_t, 8> stamps{};  // the latest, in nanoseconds of the compositor's clock, round
    std::size_t count = 0;
    WaylandQueue wayland;

    explicit Impl(wl_display* display)
        : wayland(display, [this](wl_registry* registry, std::uint32_t name, const char* interface) {
              if (std::strcmp(interface, zwp_input_timestamps_manager_v1_interface.name) == 0 && !manager)
                  manager = static_cast<zwp_input_timestamps_manager_v1*>(
                      wl_registry_bind(registry, name, &zwp_input_timestamps_manager_v1_interface, 1));
          })
    {
        wayland.Roundtrip();
    }

    ~Impl()
    {
        if (keyboard)
            zwp_input_timestamps_v1_destroy(keyboard);
        if (pointer)
            zwp_input_timestamps_v1_destroy(pointer);
        if (manager)
            zwp_input_timestamps_manager_v1_destroy(manager);
    }

    static void Stamp(void* data, zwp_input_timestamps_v1*, std::uint32_t secHi, std::uint32_t secLo, std::uint32_t nsec)
    {
        auto* self = static_cast<Impl*>(data);
        const std::uint64_t sec = (static_cast<std::uint64_t>(secHi) << 32) | secLo;
        self->stamps[self->count++ % self->stamps.size()] = static_cast<std::int64_t>(sec) * 1'000'000'000 + nsec;
    }
};

std::unique_ptr<InputTimestamps> InputTimestamps::ForTheDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display))
        return nullptr;
    const auto clockId = CompositorClock();
    if (!clockId)
        return nullptr;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    wl_keyboard* wlKeyboard = keyboard ? gdk_wayland_device_get_wl_keyboard(keyboard) : nullptr;
    wl_pointer* wlPointer = pointer ? gdk_wayland_device_get_wl_pointer(pointer) : nullptr;
    auto impl = std::make_unique<Impl>(gdk_wayland_display_get_wl_display(display));
    if (!impl->manager || (!wlKeyboard && !wlPointer))
        return nullptr;
    impl->clock = *clockId;
    static const zwp_input_timestamps_v1_listener listener = {&Impl::Stamp};
    // Made through the manager, the stamps' objects are on this queue too.
    if (wlKeyboard) {
        impl->keyboard = zwp_input_timestamps_manager_v1_get_keyboard_timestamps(impl->manager, wlKeyboard);
        zwp_input_timestamps_v1_add_listener(impl->keyboard, &listener, impl.get());
    }
    if (wlPointer) {
        impl->pointer = zwp_input_timestamps_manager_v1_get_pointer_timestamps(impl->manager, wlPointer);
        zwp_input_timestamps_v1_add_listener(impl->pointer, &listener, impl.get());
    }
    impl->wayland.Flush();
    return std::unique_ptr<InputTimestamps>(new InputTimestamps(std::move(impl)));
}

namespace {

// A stamp of input in nanoseconds of the clock it was taken on, in microseconds of
// CLOCK_MONOTONIC. The compositor names the clock it presents frames by, and its
// input is stamped by the same one as a rule; weston's X11 back end stamps input by
// the wall clock all the same. So the stamp is placed by the clock on which it lies
// within the last minute, the named one first; nullopt where neither holds it.
std::optional<std::int64_t> MonotonicMicrosOf(std::int64_t ns, int namedClock)
{
    constexpr std::int64_t kLastMinuteNs = 60'000'000'000;
    for (const int clock : {namedClock, static_cast<int>(CLOCK_REALTIME)}) {
        timespec now{};
        ::clock_gettime(static_cast<clockid_t>(clock), &now);
        const std::int64_t age = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec - ns;
        if (age >= 0 && age < kLastMinuteNs)
            return (ns + NanosBehindMonotonic(clock)) / 1000;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> InputTimestamps::MicrosOf(std::uint32_t eventMs)
{
    m_impl->wayland.DispatchPending();
    const std::size_t kept = std::min(m_impl->count, m_impl->stamps.size());
    for (std::size_t back = 1; back <= kept; ++back) {
        const std::int64_t ns = m_impl->stamps[(m_impl->count - back) % m_impl->stamps.size()];
        if (static_cast<std::uint32_t>(ns / 1'000'000) == eventMs)
            return MonotonicMicrosOf(ns, m_impl->clock);
    }
    return std::nullopt;
}
#else
struct InputTimestamps::Impl {};

std::unique_ptr<InputTimestamps> InputTimestamps::ForTheDisplay()
{
    return nullptr;
}

std::optional<std::int64_t> InputTimestamps::MicrosOf(std::uint32_t)
{
    return std::nullopt;
}
#endif

InputTimestamps::InputTimestamps(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

InputTimestamps::~InputTimestamps() = default;
