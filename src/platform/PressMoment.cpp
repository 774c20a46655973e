#include "platform/PressMoment.h"

PressMoment ChoosePressMoment(std::optional<std::uint32_t> fine, std::uint32_t messageAt, std::uint32_t tickStep)
{
    // The press lies within a step of the message's time, either way (the message
    // time is the start of the step the press fell in, read back on the program's
    // clock to within a step); a fine stamp later than that was taken late.
    constexpr std::uint32_t kSlackMs = 2;
    // Where the tick count counts single milliseconds, the message's time is as fine
    // as the thread's stamp and is never late.
    if (fine && tickStep > 1) {
        const auto late = static_cast<std::int32_t>(*fine - messageAt);
        if (late <= static_cast<std::int32_t>(tickStep + kSlackMs))
            return {*fine, "raw-input"};
    }
    return {messageAt, "message-time"};
}

void TickOffset::Sample(std::int64_t clockUs, std::uint32_t tick)
{
    // The tick count wraps every 49.7 days: its steps are taken as differences.
    const std::int64_t tickUs = m_sampled ? m_lastTickUs + static_cast<std::int32_t>(tick - m_lastTick) * 1000LL
                                          : static_cast<std::int64_t>(tick) * 1000;
    const std::int64_t distance = clockUs - tickUs;
    if (!m_sampled) {
        m_windowStartUs = clockUs;
        m_current = distance;
    } else if (clockUs - m_windowStartUs >= kWindowUs) {
        // A new window: the one before is kept only if it just ended.
        m_hasPrevious = clockUs - m_windowStartUs < 2 * kWindowUs;
        m_previous = m_current;
        m_windowStartUs = clockUs;
        m_current = distance;
    } else if (distance < m_current) {
        m_current = distance;
    }
    m_sampled = true;
    m_lastTick = tick;
    m_lastTickUs = tickUs;
}

std::int64_t TickOffset::ClockAt(std::uint32_t tick) const
{
    const std::int64_t distance = m_hasPrevious && m_previous < m_current ? m_previous : m_current;
    return m_lastTickUs + static_cast<std::int32_t>(tick - m_lastTick) * 1000LL + distance;
}
