// The moment of a key or button press from two stamps of it. The system stamps the
// press's message with its tick count as it comes in (fine where the count is fine,
// in steps of 15 or 16 ms on most Windows machines); a thread of the program stamps
// it again, finely, when it gets to run, which on a busy machine may be much later.
// The fine stamp is taken only where the system's is coarse, and only where it
// agrees with it.
#pragma once

#include <cstdint>
#include <optional>

struct PressMoment {
    std::uint32_t at;    // milliseconds of the program's monotonic clock
    const char* source;  // "raw-input", or "message-time" where the fine stamp came late or not at all
};

// fine: the thread's stamp, if any; messageAt: the message's tick count on the same
// clock; tickStep: how far apart the tick count's values are.
PressMoment ChoosePressMoment(std::optional<std::uint32_t> fine, std::uint32_t messageAt, std::uint32_t tickStep);

// Where the system's tick count stands on the program's clock. Read together, the
// two give an upper bound of the distance between them: the tick count may be stale
// when read (under Wine it moves only when the server process gets to run, which on
// a busy machine may be milliseconds late), never early. The smallest distance seen
// lately is the distance. Lately: the counters may drift apart slowly, so what was
// seen more than two windows ago is forgotten.
class TickOffset {
public:
    static constexpr std::int64_t kWindowUs = 4'000'000;

    // clockUs: the program's clock, read after the tick count; tick: its value.
    void Sample(std::int64_t clockUs, std::uint32_t tick);
    // The program's clock, in microseconds, at the start of the tick count's
    // millisecond tick (sampled at least once before).
    std::int64_t ClockAt(std::uint32_t tick) const;

private:
    // The tick count unwrapped, in microseconds.
    std::uint32_t m_lastTick = 0;
    std::int64_t m_lastTickUs = 0;
    bool m_sampled = false;
    // The smallest distances in this window and the one before.
    std::int64_t m_windowStartUs = 0;
    std::int64_t m_current = 0, m_previous = 0;
    bool m_hasPrevious = false;
};
