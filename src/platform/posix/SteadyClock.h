// The program's clock on a real machine: ticks from the monotonic clock, never the
// wall clock, so that a change of the system time cannot bend a reaction time.
#pragma once

#include <optional>

#include "platform/StampedClock.h"

// The tick to use for an input event stamped at eventTick when the counter reads
// now: the event's own moment, also when a busy desktop delivers it seconds late,
// unless the stamp lies in the future or more than a minute back, which no honest
// stamp of the event being handled does. Nor does the counter ever run backwards:
// a stamp before floor, a tick the program has already read, gives floor (the
// press came before a redraw that restarted the timing).
std::uint32_t TrustedEventTick(std::uint32_t eventTick, std::uint32_t now, std::uint32_t floor);

// Milliseconds of the given clock (CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW, ...).
std::uint32_t ClockMillis(int clockId);

// How far CLOCK_MONOTONIC is ahead of the given clock, both read now, in
// nanoseconds; the distance moves by microseconds a minute at most.
std::int64_t NanosBehindMonotonic(int clockId);

class SteadyClock : public StampedClock {
public:
    // The tick counter: the monotonic clock, less the display lag taken so far.
    std::uint32_t GetTickCount() override;
    TimeOfDay Now() override;
    int UtcOffsetMinutes(std::int64_t seconds) override;
    void Sleep(std::uint32_t ms) override;
    // What the latest input event's moment was taken from.
    const char* StampSource() const override { return m_stampSource; }

    // Milliseconds of the monotonic clock that input events are stamped with.
    static std::uint32_t MonotonicMillis();
    // The same clock in microseconds (MonotonicMillis is its thousandth, wrapped).
    static std::int64_t MonotonicMicros();

    // Input events stamped by another clock than the monotonic one: a Wayland
    // compositor stamps them with the clock it presents frames by, which may be
    // CLOCK_MONOTONIC_RAW, seconds apart from CLOCK_MONOTONIC after days of uptime.
    void SetEventClock(int clockId) { m_eventClock = clockId; }
    // An event stamp of the event clock on the monotonic clock.
    std::uint32_t EventMillisToMonotonic(std::uint32_t stamp) const;
    // The millisecond of the monotonic clock an event stamped at eventTick (and,
    // where known, finely at eventMicros) was pressed in, read at nowUs. The fine
    // stamp is the event's own moment on this clock and decides; a whole
    // millisecond taken over from another clock may round into the one after the
    // present (the press then came in this one).
    std::uint32_t MonotonicStampOf(std::uint32_t eventTick, std::optional<std::int64_t> eventMicros,
                                   std::int64_t nowUs) const;

    // The monotonic clock, read now (a test's clock may stand in for it).
    std::int64_t MicrosNow() override { return MonotonicMicros(); }
    void AddDisplayLag(std::uint32_t ms) override { m_lag += ms; }
    void SetOnsetMicros(std::int64_t paintUs, std::int64_t lagUs, int resolutionUs, OnsetQuality quality = {}) override;
    std::optional<FineMoments> LatestMoments() const override;
    OnsetQuality LatestOnsetQuality() const override { return m_onsetQuality; }
    std::optional<std::int64_t> LatestOnsetMicros() const override { return m_onsetUs; }
    std::optional<std::int64_t> LatestPressMicros() const override { return m_pressUs; }

protected:
    void BeginEvent(std::uint32_t eventTick, std::optional<std::int64_t> eventMicros) override;
    void EndEvent() override { m_eventTick.reset(); }

private:
    std::optional<std::uint32_t> m_eventTick;
    std::optional<std::int64_t> m_onsetUs;
    int m_onsetResolutionUs = 1000;
    OnsetQuality m_onsetQuality;
    std::optional<std::int64_t> m_pressUs;
    int m_pressResolutionUs = 1000;
    std::uint32_t m_lag = 0;
    int m_eventClock = -1;  // none of its own: the monotonic clock
    const char* m_stampSource = "handler";
    std::int64_t m_lastTickUs = MonotonicMicros();                        // read finely
    std::uint32_t m_lastTick = static_cast<std::uint32_t>(m_lastTickUs / 1000);  // the latest tick handed out
};
