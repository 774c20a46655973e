// When the display server had the picture of a paint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Clock.h"

class wxWindow;

// Tells, for each paint it is asked about, the moment (microseconds of the
// monotonic clock that input events are stamped with) at which the display server
// had that paint's picture, and the step of the stamp it came from (1000 where the
// display server counts whole milliseconds).
//
// On X11 a property change is sent right behind the paint's drawing, in the same
// request stream: the server handles requests in order, and its PropertyNotify
// carries the server's own time of handling it, blind to how late this process
// gets to look. That notification also reaches the program before any input the
// server stamps later. A compositing window manager that reports frames (the
// _NET_WM_FRAME_TIMINGS messages) is gone by instead: when it presented the frame,
// where it knows, else when it drew it, by its own clock, or when the server saw
// the screen change over the window, whichever is earlier. On Wayland the
// compositor says when the frame was presented (presentation-time protocol).
// Where nothing is said, the clock is read when the toolkit has finished the
// frame and a round trip to the server has returned.
class DisplayTime {
public:
    // method names where the time came from: "x11-property", "wm-presentation",
    // "wm-drawn" (the window manager's time of drawing the frame),
    // "x11-damage" (the server's stamp of the screen's change over the window,
    // where it comes before the window manager's time of drawing),
    // "wm-frame-drawn" (the arrival of its word that the frame is out),
    // "wayland-presentation", "drawn" (nothing was said in time) or "clock" (the
    // window was not up).
    // quality: what the display said of the picture beyond its moment, where it did.
    using Handler = std::function<void(std::int64_t displayedUs, int resolutionUs, const char* method,
                                       const Clock::OnsetQuality& quality)>;

    DisplayTime(wxWindow& window, Handler handler);
    ~DisplayTime();

    // Call at the end of a paint whose picture's display time is wanted; the
    // handler gets it once the server has it.
    void AfterPaint();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
