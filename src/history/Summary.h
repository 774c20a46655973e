// What the History window shows of each mode, as read from the history.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "document/Mode.h"
#include "history/HistoryLog.h"
#include "history/Timing.h"

namespace history {

// What the History window shows of one mode.
struct ModeSummary {
    struct Point {
        std::int64_t utcMillis;
        double average;
    };
    std::vector<Point> averages;           // of every series, oldest first
    std::vector<int> lapses;               // the PVT: each whole test's lapses, beside its median
    std::map<int, int> histogramAll;       // reaction time bucket (ms, its lower end) -> answers
    std::map<int, int> histogramRecent;    // the same over the last 30 days
    std::optional<Series> last;            // the latest series
    int answers = 0;                       // every answer of the mode, whatever its verdict
    std::int64_t latestUtcMillis = 0;      // the moment of its latest answer, of any mark; 0: none
    int excludedSeries = 0;                // series left out by a mark on them or their session
    int stoppedTests = 0;                  // the PVT: tests stopped before their time (counted, not charted)
    std::optional<TimingTally> timing;     // how the latest session's times were taken
};

// The modes the History window shows: A, B, C and the PVT, in kModes' order. For
// the PVT the averages are each whole test's median, and the recent histogram is
// the last test's.
struct Summary {
    std::array<ModeSummary, kModes.size()> modes;  // A, B, C, PVT
    const ModeSummary& Of(Mode mode) const { return modes[IndexOf(mode)]; }
};

// The width of a histogram bucket, in ms.
constexpr int kBucketMs = 10;

}  // namespace history
