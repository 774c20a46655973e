// When a paint's picture was on the screen, as the Desktop Window Manager says.
#pragma once

#include <cstdint>

struct DwmDisplayReport {
    std::int64_t displayedUs = 0;  // on the program's monotonic clock
    const char* method = "gdi-flush";
    int refreshUs = 0;  // the refresh interval the desktop's timing gave; 0: none
};

// Call after the paint whose tick was read at paintUs (microseconds of the program's
// monotonic clock, the performance counter's). With a composing desktop the picture
// is on the screen from the first vertical blank after it was drawn, when the
// desktop shows the frame it composed: the desktop's own timing tells when that is
// ("dwm-vblank"), so that a thread held up after the paint does not move it. Where
// it tells nothing, DwmFlush returns once the frame is composed ("dwm-flush").
// Without composition the picture was on the screen when the tick was read
// ("gdi-flush").
DwmDisplayReport DwmDisplayTime(std::int64_t paintUs);

// The refresh interval of the display mode, in microseconds; 0 where it says none.
int DisplayModeRefreshMicros();
