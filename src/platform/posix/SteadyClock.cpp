#include "platform/posix/SteadyClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

// A stamp this far back is still that of the event: a loaded desktop may hand an
// event over seconds after the press.
constexpr std::int32_t kLatestTrustedMs = 60'000;

}  // namespace

std::uint32_t TrustedEventTick(std::uint32_t eventTick, std::uint32_t now, std::uint32_t floor)
{
    // Differences, not values, are compared, so the wrap of the counter does no harm.
    const auto age = static_cast<std::int32_t>(now - eventTick);
    if (age < 0 || age > kLatestTrustedMs)
        return now;
    if (static_cast<std::int32_t>(eventTick - floor) < 0)
        return floor;
    return eventTick;
}

void SteadyClock::SetOnsetMicros(std::int64_t paintUs, std::int64_t lagUs, int resolutionUs, OnsetQuality quality)
{
    m_onsetQuality = std::move(quality);
    // As the tick counter's lag: never before the drawing, at most a second after.
    m_onsetUs = paintUs + std::clamp<std::int64_t>(lagUs, 0, 1'000'000);
    m_onsetResolutionUs = resolutionUs;
}

std::optional<Clock::FineMoments> SteadyClock::LatestMoments() const
{
    if (!m_onsetUs || !m_pressUs)
        return std::nullopt;
    return FineMoments{*m_onsetUs, *m_pressUs, std::max(m_onsetResolutionUs, m_pressResolutionUs)};
}

std::uint32_t SteadyClock::MonotonicMillis()
{
    return static_cast<std::uint32_t>(MonotonicMicros() / 1000);
}

std::int64_t SteadyClock::MonotonicMicros()
{
#ifdef _WIN32
    // The performance counter: steady, and far finer than the tick count.
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart / frequency * 1'000'000 + now.QuadPart % frequency * 1'000'000 / frequency;
#else
    // X and GDK stamp events with CLOCK_MONOTONIC milliseconds, as steady_clock counts.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
#endif
}

std::uint32_t ClockMillis(int clockId)
{
#ifdef _WIN32
    (void)clockId;
    return ::GetTickCount();
#else
    timespec now{};
    ::clock_gettime(static_cast<clockid_t>(clockId), &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u);
#endif
}

std::int64_t NanosBehindMonotonic(int clockId)
{
#ifdef _WIN32
    (void)clockId;
    return 0;
#else
    timespec monotonic{}, other{};
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    ::clock_gettime(static_cast<clockid_t>(clockId), &other);
    return (static_cast<std::int64_t>(monotonic.tv_sec) - other.tv_sec) * 1'000'000'000 +
           (monotonic.tv_nsec - other.tv_nsec);
#endif
}

std::uint32_t SteadyClock::EventMillisToMonotonic(std::uint32_t stamp) const
{
    if (m_eventClock < 0)
        return stamp;
    // The distance to the nanosecond: whole milliseconds of each clock would put a
    // millisecond of jitter on every stamp.
    const std::int64_t distanceNs = NanosBehindMonotonic(m_eventClock);
    // The stamp stands for its whole millisecond: taken from its middle, the press
    // falls in the millisecond of the other clock it most likely fell in.
    const std::int64_t shifted = distanceNs + 500'000;
    const std::int64_t wholeMs = shifted >= 0 ? shifted / 1'000'000 : -((-shifted + 999'999) / 1'000'000);
    return stamp + static_cast<std::uint32_t>(wholeMs);
}

std::uint32_t SteadyClock::MonotonicStampOf(std::uint32_t eventTick, std::optional<std::int64_t> eventMicros,
                                            std::int64_t nowUs) const
{
    const auto nowMs = static_cast<std::uint32_t>(nowUs / 1000);
    if (eventMicros && *eventMicros <= nowUs)
        return static_cast<std::uint32_t>(*eventMicros / 1000);
    const std::uint32_t stamp = EventMillisToMonotonic(eventTick);
    return m_eventClock >= 0 && stamp - nowMs == 1 ? nowMs : stamp;
}

void SteadyClock::BeginEvent(std::uint32_t eventTick, std::optional<std::int64_t> eventMicros)
{
    const std::int64_t nowUs = MicrosNow();
    const std::uint32_t monotonicStamp = MonotonicStampOf(eventTick, eventMicros, nowUs);
    const std::uint32_t stamp = monotonicStamp - m_lag;
    const std::uint32_t now = static_cast<std::uint32_t>(nowUs / 1000) - m_lag;
    const std::uint32_t tick = TrustedEventTick(stamp, now, m_lastTick);
    m_eventTick = tick;
    m_stampSource = tick == stamp        ? (m_eventClock < 0 ? "event" : "event-converted")
                    : tick == m_lastTick ? Clock::kBeforeTheSquare
                                         : "handler";
    if (tick == m_lastTick && tick != stamp) {
        // Stamped before a tick already handed out (a redraw read it after the
        // press): the press is taken at that tick, and its moment is the one the
        // tick was read at, so that the fine time and the ticks' agree. Its true
        // moment lies somewhat before, by less than the stamp's step says.
        m_pressUs = m_lastTickUs;
        m_pressResolutionUs = 1000;
    } else if (tick != stamp) {
        m_pressUs = nowUs;  // the handler's moment, read finely
        m_pressResolutionUs = 1;
    } else if (eventMicros) {
        m_pressUs = *eventMicros;
        m_pressResolutionUs = 1;
    } else {
        const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(nowUs / 1000) - monotonicStamp);
        m_pressUs = (nowUs / 1000 - age) * 1000;
        m_pressResolutionUs = 1000;
    }
}

std::uint32_t SteadyClock::GetTickCount()
{
    if (m_eventTick)
        return *m_eventTick;
    m_lastTickUs = MicrosNow();
    m_lastTick = static_cast<std::uint32_t>(m_lastTickUs / 1000) - m_lag;
    return m_lastTick;
}

TimeOfDay SteadyClock::Now()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return {ms / 1000, static_cast<int>(ms % 1000)};
}

int SteadyClock::UtcOffsetMinutes(std::int64_t seconds)
{
#ifdef _WIN32
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    (void)seconds;
    return -static_cast<int>(zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0));
#else
    const time_t at = static_cast<time_t>(seconds);
    tm local{};
    if (!::localtime_r(&at, &local))
        return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
#endif
}

void SteadyClock::Sleep(std::uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
