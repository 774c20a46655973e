/*
 * Turns the tick read after a paint into an estimate of when the picture appeared, by waiting for
 * DwmFlush and then stepping from the compositor's last reported vertical blank to the one that
 * fits the paint. Each step that fails leaves a coarser answer, and the report's method says which
 * was used.
 */
#include "platform/win32/DwmDisplayTime.h"

#include <dwmapi.h>
#include <windows.h>

#include "platform/VBlank.h"
#include "platform/posix/SteadyClock.h"

DwmDisplayReport DwmDisplayTime(std::int64_t paintUs)
{
    DwmDisplayReport report;
    report.displayedUs = paintUs;
    BOOL composing = FALSE;
    if (FAILED(::DwmIsCompositionEnabled(&composing)) || !composing || FAILED(::DwmFlush()))
        return report;
    DWM_TIMING_INFO timing{};
    timing.cbSize = sizeof timing;
    LARGE_INTEGER frequency{};
    ::QueryPerformanceFrequency(&frequency);
    if (FAILED(::DwmGetCompositionTimingInfo(nullptr, &timing)) || timing.qpcRefreshPeriod == 0 ||
        timing.qpcVBlank == 0 || frequency.QuadPart <= 0) {
        report.displayedUs = SteadyClock::MonotonicMicros();
        report.method = "dwm-flush";
        return report;
    }
    // The monotonic clock is the performance counter's, in microseconds.
    const std::int64_t perSecond = frequency.QuadPart;
    // Whole seconds and the remainder are converted apart to keep the products small enough for 64
    // bits: at 10,000,000 counts a second, 2,500,000 gives 20,000,000 + 5,000,000.
    const std::int64_t paintCounter = paintUs / 1'000'000 * perSecond + paintUs % 1'000'000 * perSecond / 1'000'000;
    const std::int64_t shown = FirstVBlankAtOrAfter(static_cast<std::int64_t>(timing.qpcVBlank),
                                                    static_cast<std::int64_t>(timing.qpcRefreshPeriod), paintCounter);
    report.displayedUs = paintUs + (shown - paintCounter) * 1'000'000 / perSecond;
    report.refreshUs = static_cast<int>(static_cast<std::int64_t>(timing.qpcRefreshPeriod) * 1'000'000 / perSecond);
    report.method = "dwm-vblank";
    return report;
}

int DisplayModeRefreshMicros()
{
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    // Frequencies 0 and 1 mean the hardware's default rate, not a real figure; 60 gives 16,666.
    if (::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
        return static_cast<int>(1'000'000 / mode.dmDisplayFrequency);
    return 0;
}
