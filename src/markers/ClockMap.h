// The program's moments on a recorder's clock. The program measures by the
// monotonic clock in microseconds; Lab Streaming Layer stamps by its own local clock
// in seconds. Where the two are one clock (Linux's CLOCK_MONOTONIC, the Windows
// performance counter through the C++ steady clock) a moment is only re-scaled;
// where they are not, it is moved by their distance, measured at the start.
#pragma once

#include <cstdint>
#include <functional>

namespace markers {

class ClockMap {
public:
    // Reads both clocks, each read of the other between two of ours, and keeps the
    // tightest pair. The clocks are taken for one where the other's reading lies
    // between ours (to the microsecond) in every try.
    static ClockMap Measure(const std::function<std::int64_t()>& monotonicUs, const std::function<double()>& otherSeconds,
                            int tries = 16);
    // One clock: no distance.
    ClockMap() = default;

    bool SameClock() const { return m_same; }
    double OffsetSeconds() const { return m_offset; }
    // A moment of the monotonic clock on the other one.
    double Seconds(std::int64_t monotonicUs) const;

private:
    bool m_same = true;
    double m_offset = 0.0;  // the other clock's reading less ours, in seconds
};

}  // namespace markers
