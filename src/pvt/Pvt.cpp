/*
 * Looks up the rules of each form, judges response times by them and sums a test's trials up into
 * scores. Judge works on one response as it is recorded. Score goes by the verdicts kept in the
 * trials and does not judge again, so its test argument has no effect on the result.
 */
#include "pvt/Pvt.h"

#include <algorithm>
#include <numeric>

namespace pvt {

namespace {

// In the order of Test, whose value is the index RulesOf uses.
constexpr Rules kRules[] = {
    {"PVT", 10, 2000, 10'000, 500},
    {"PVT-B", 3, 1000, 4000, 355},
};

}  // namespace

const Rules& RulesOf(Test test)
{
    return kRules[static_cast<int>(test)];
}

bool TestOfMinutes(int minutes, Test* test)
{
    for (const Test t : {Test::Pvt, Test::PvtB})
        if (RulesOf(t).minutes == minutes) {
            *test = t;
            return true;
        }
    return false;
}

bool TestOfName(const std::string& name, Test* test)
{
    for (const Test t : {Test::Pvt, Test::PvtB})
        if (name == RulesOf(t).name) {
            *test = t;
            return true;
        }
    return false;
}

Verdict Judge(std::int64_t rtUs, Test test)
{
    // Each limit belongs to the slower side: 99,999 us is a false start and 100,000 a reaction; in
    // the PVT 499,999 is a reaction and 500,000 a lapse.
    if (rtUs < kFalseStartMs * 1000LL)
        return Verdict::FalseStart;
    if (rtUs >= RulesOf(test).lapseMs * 1000LL)
        return Verdict::Lapse;
    return Verdict::Reaction;
}

int Tenth(int n)
{
    // 14 gives 19 / 10 = 1 and 15 gives 2. Below 5 the quotient is 0 and is raised to 1, so Score
    // has no division by 0.
    return std::max(1, (n + 5) / 10);
}

Scores Score(const std::vector<Trial>& trials, Test /*test*/)
{
    Scores s;
    std::vector<double> rts;  // ms, of the valid responses
    for (const Trial& t : trials) {
        if (t.practice)
            continue;
        switch (t.verdict) {
        case Verdict::FalseStart: ++s.falseStarts; break;
        case Verdict::Timeout:
            ++s.timeouts;
            ++s.lapses;
            ++s.stimuli;
            break;
        case Verdict::Lapse:
            ++s.lapses;
            [[fallthrough]];
        case Verdict::Reaction:
            ++s.stimuli;
            rts.push_back(static_cast<double>(t.rtUs) / 1000.0);
            break;
        }
    }
    s.responses = static_cast<int>(rts.size());
    const int denominator = s.stimuli + s.falseStarts;
    // With 8 reactions, a timeout and a false start this is 1 - (1 + 1) / (9 + 1) = 0.8.
    s.performance = denominator > 0 ? 1.0 - static_cast<double>(s.lapses + s.falseStarts) / denominator : 1.0;
    if (rts.empty())
        return s;

    std::sort(rts.begin(), rts.end());
    const std::size_t n = rts.size(), mid = n / 2;
    s.medianMs = n % 2 ? rts[mid] : (rts[mid - 1] + rts[mid]) / 2.0;
    s.meanMs = std::accumulate(rts.begin(), rts.end(), 0.0) / static_cast<double>(n);
    double speeds = 0.0;
    for (const double rt : rts)
        speeds += 1000.0 / rt;
    s.meanSpeed = speeds / static_cast<double>(n);
    const auto tenth = static_cast<std::size_t>(Tenth(static_cast<int>(n)));
    s.fastest10Ms = std::accumulate(rts.begin(), rts.begin() + static_cast<std::ptrdiff_t>(tenth), 0.0) /
                    static_cast<double>(tenth);
    double slowSpeeds = 0.0;
    // rts is in ascending order, so the slowest tenth is its end.
    for (std::size_t i = n - tenth; i < n; ++i)
        slowSpeeds += 1000.0 / rts[i];
    s.slowest10Speed = slowSpeeds / static_cast<double>(tenth);
    return s;
}

}  // namespace pvt
