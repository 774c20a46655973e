#include "markers/ClockMap.h"

#include <limits>

namespace markers {

namespace {

// Microseconds as seconds, the whole seconds apart so that no digit is lost.
double Seconds0(std::int64_t us)
{
    return static_cast<double>(us / 1'000'000) + static_cast<double>(us % 1'000'000) / 1e6;
}

}  // namespace

ClockMap ClockMap::Measure(const std::function<std::int64_t()>& monotonicUs,
                           const std::function<double()>& otherSeconds, int tries)
{
    ClockMap map;
    std::int64_t tightest = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < tries; ++i) {
        const std::int64_t before = monotonicUs();
        const double other = otherSeconds();
        const std::int64_t after = monotonicUs();
        // Within the microsecond: the other clock may count nanoseconds our
        // microseconds have cut.
        if (other < Seconds0(before) - 1e-6 || other > Seconds0(after) + 1e-6)
            map.m_same = false;
        if (after - before < tightest) {
            tightest = after - before;
            map.m_offset = other - Seconds0(before + (after - before) / 2);
        }
    }
    if (map.m_same)
        map.m_offset = 0.0;
    return map;
}

double ClockMap::Seconds(std::int64_t monotonicUs) const
{
    return Seconds0(monotonicUs) + m_offset;
}

}  // namespace markers
