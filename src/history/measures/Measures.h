// The measures people report of reaction times, computed from the answers kept:
// the spread of the times and not only their average, anticipations and slow
// answers, and for the go/no-go and choice tasks the errors of each kind.
// Times are the measured ones (raw_us, as finely as they were stamped), in ms.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "history/HistoryLog.h"
#include "pvt/Pvt.h"

namespace history::measures {

// An answer faster than this is an anticipation: nobody reacts to a square that
// quickly; one this slow or slower is a slow answer (a lapse of attention).
constexpr double kAnticipationMs = 100.0;
constexpr double kSlowMs = 500.0;

struct TimeMeasures {
    int count = 0;
    double median = 0, mean = 0;
    double sd = 0;  // sample standard deviation (n - 1); 0 for fewer than two
    double cv = 0;  // sd / mean
    double fastest = 0;
    double p10 = 0, p90 = 0;  // percentiles, interpolated between the nearest ranks
    int anticipations = 0;    // faster than kAnticipationMs
    int slow = 0;             // kSlowMs or slower
};

// The measures of a set of times (ms); all zero for none.
TimeMeasures MeasureTimes(std::vector<double> ms);

// The p-th percentile (0..100) of sorted times, by linear interpolation between
// the values at the nearest ranks (the definition spreadsheets use); 0 for none.
double Percentile(const std::vector<double>& sorted, double p);

// Go/no-go (mode B): red squares call for an answer, green ones for none.
struct GoNoGo {
    int hits = 0;               // red squares answered
    int omissions = 0;          // red squares let pass
    int commissions = 0;        // green squares answered (the program's "mistake")
    int correctRejections = 0;  // green squares let pass (withheld)
    double hitRate = 0, falseAlarmRate = 0;
    // d' = z(hit rate) - z(false-alarm rate); rates of 0 and 1 are taken as 1/(2N)
    // and 1 - 1/(2N) (N: the squares of that colour) so that it stays finite;
    // empty without squares of both colours.
    std::optional<double> dPrime;
    TimeMeasures hitTimes;
};

// Two-choice (mode C): yellow with the left hand, blue with the right.
struct Choice {
    int correct = 0, errors = 0;
    double accuracy = 0;  // correct / (correct + errors)
    TimeMeasures correctTimes, errorTimes;
    TimeMeasures leftCorrectTimes, rightCorrectTimes;  // by the hand the square called for
    int leftErrors = 0, rightErrors = 0;
    // Inverse efficiency: the median correct time over the share correct (ms);
    // empty without a correct answer. Shown beside the accuracy, never alone.
    std::optional<double> inverseEfficiency;
};

// The PVT's tests of one form (PVT or PVT-B), scored by its published rules over
// the trials of the tests ended on time, taken together; a test stopped before its
// time (or whose trials were kept with no test) is counted and left out.
struct PvtTests {
    int whole = 0, stopped = 0;
    pvt::Scores scores;
    TimeMeasures times;  // of the valid responses the scores are of
};
constexpr int kPvtForms = 2;  // indexed by pvt::Test

struct Measures {
    Mode mode = Mode::A;
    int answers = 0;  // every answer of the mode, whatever its verdict
    // False starts, and the mode's errors: B's commissions and omissions, C's
    // answers with the wrong hand.
    int errors = 0;
    TimeMeasures times;  // every answer with a measured time that counted (reactions)
    int falseStarts = 0;
    GoNoGo goNoGo;  // mode B only
    Choice choice;  // mode C only
    // Mode P only, by form. For the PVT, times are those of the whole tests' valid
    // responses (lapses among them), so that its median is the tests' own.
    PvtTests pvt[kPvtForms];
};

// The measures of answers handed over one at a time: only their times are held,
// so that any number of them can be measured.
class Tally {
public:
    explicit Tally(Mode mode);
    // An answer of another mode, or a practice trial, is left out. series: the series
    // it was played in (for the PVT, its test; 0: none was kept); stopped: that test
    // was stopped before its time.
    void Add(const Answer& answer, std::int64_t series = 0, bool stopped = false);
    void Add(const StoredAnswer& row) { Add(row.answer, row.series, row.seriesStopped); }
    Measures Result() const;

private:
    Measures m_counts;
    std::vector<double> m_reactions, m_hits, m_correct, m_errors, m_leftCorrect, m_rightCorrect;
    std::vector<pvt::Trial> m_trials[kPvtForms];
    std::set<std::int64_t> m_whole[kPvtForms], m_stopped[kPvtForms];
};

// The measures of the answers of one mode (others are left out). PVT trials given
// this way belong to no test kept, so are scored as none; use a Tally of stored
// answers for them.
Measures Measure(Mode mode, const std::vector<Answer>& answers);

// The standard normal quantile (the inverse of its distribution function), for
// 0 < p < 1.
double NormalQuantile(double p);

}  // namespace history::measures
