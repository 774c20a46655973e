// The clock a window that hosts the view keeps: the tick counter held back by the
// display's lag, read at the moments the desktop stamped on its input events.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Clock.h"

class StampedClock : public Clock {
public:
    // Microseconds of the monotonic clock, read now.
    std::int64_t MicrosNow() override = 0;
    // A tick read while drawing is taken before the drawing reaches the display.
    // Holding the counter back by that lag from then on makes such a tick stand for
    // the moment the picture was on the display: later ticks, the stamps of input
    // events included, count from there. Only differences of ticks mean anything,
    // so the growing distance to the monotonic clock does no harm.
    virtual void AddDisplayLag(std::uint32_t ms) = 0;
    // The square's moment, finely: paintUs read where the tick was, lagUs after it
    // (the same lag, as finely as the display said it), resolutionUs the display's
    // stamp's step.
    virtual void SetOnsetMicros(std::int64_t paintUs, std::int64_t lagUs, int resolutionUs,
                                OnsetQuality quality = {}) = 0;

    // While an input event is handled, the tick counter answers with the moment
    // the key or button went down, not with the moment the handler runs: a busy
    // main loop must not lengthen anyone's reaction time.
    class EventScope {
    public:
        // eventMicros: the event's moment on the monotonic clock where the system
        // stamped it finer than the millisecond of eventTick.
        EventScope(StampedClock& clock, std::uint32_t eventTick, std::optional<std::int64_t> eventMicros = std::nullopt)
            : m_clock(clock)
        {
            m_clock.BeginEvent(eventTick, eventMicros);
        }
        ~EventScope() { m_clock.EndEvent(); }
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

    private:
        StampedClock& m_clock;
    };

protected:
    virtual void BeginEvent(std::uint32_t eventTick, std::optional<std::int64_t> eventMicros) = 0;
    virtual void EndEvent() = 0;
};
