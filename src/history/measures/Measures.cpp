#include "history/measures/Measures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace history::measures {

namespace {

double TimeOf(const Answer& a)
{
    return a.rawUs >= 0 ? static_cast<double>(a.rawUs) / 1000.0 : static_cast<double>(a.rawMs);
}

bool Timed(const Answer& a)
{
    return a.rawMs >= 0 || a.rawUs >= 0;
}

double Median(const std::vector<double>& sorted)
{
    return Percentile(sorted, 50.0);
}

}  // namespace

double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (rank - static_cast<double>(below));
}

TimeMeasures MeasureTimes(std::vector<double> ms)
{
    TimeMeasures m;
    if (ms.empty())
        return m;
    std::sort(ms.begin(), ms.end());
    m.count = static_cast<int>(ms.size());
    m.median = Median(ms);
    m.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / m.count;
    if (m.count > 1) {
        double squares = 0;
        for (double t : ms)
            squares += (t - m.mean) * (t - m.mean);
        m.sd = std::sqrt(squares / (m.count - 1));
    }
    m.cv = m.mean > 0 ? m.sd / m.mean : 0.0;
    m.fastest = ms.front();
    m.p10 = Percentile(ms, 10.0);
    m.p90 = Percentile(ms, 90.0);
    m.anticipations = static_cast<int>(std::count_if(ms.begin(), ms.end(), [](double t) { return t < kAnticipationMs; }));
    m.slow = static_cast<int>(std::count_if(ms.begin(), ms.end(), [](double t) { return t >= kSlowMs; }));
    return m;
}

// Acklam's rational approximation, refined by one step of Halley's method:
// accurate to about 1e-15 over the whole range.
double NormalQuantile(double p)
{
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425, high = 1 - low;
    double x;
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= high) {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        const double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    constexpr double kSqrtTwoPi = 2.5066282746310002;
    const double u = e * kSqrtTwoPi * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

Measures Measure(char mode, const std::vector<Answer>& answers)
{
    Measures m;
    m.mode = mode;
    std::vector<double> reactions, hits, correct, errors, leftCorrect, rightCorrect;
    for (const Answer& a : answers) {
        if (a.mode != mode || a.practice)
            continue;
        ++m.answers;
        if (a.verdict == Verdict::FalseStart) {
            ++m.falseStarts;
            continue;
        }
        // A PVT's lapse is a valid response too, a slow one.
        if ((a.verdict == Verdict::Reaction || a.verdict == Verdict::Lapse) && Timed(a))
            reactions.push_back(TimeOf(a));
        if (mode == 'b') {
            const bool go = a.colour == "red";
            if (go && a.verdict == Verdict::Reaction) {
                ++m.goNoGo.hits;
                if (Timed(a))
                    hits.push_back(TimeOf(a));
            } else if (go && a.verdict == Verdict::Withheld) {
                ++m.goNoGo.omissions;
            } else if (!go && a.verdict == Verdict::Mistake) {
                ++m.goNoGo.commissions;
            } else if (!go && a.verdict == Verdict::Withheld) {
                ++m.goNoGo.correctRejections;
            }
        } else if (mode == 'c') {
            const bool left = a.colour == "yellow";
            if (a.verdict == Verdict::Reaction) {
                ++m.choice.correct;
                if (Timed(a)) {
                    correct.push_back(TimeOf(a));
                    (left ? leftCorrect : rightCorrect).push_back(TimeOf(a));
                }
            } else if (a.verdict == Verdict::Mistake) {
                ++m.choice.errors;
                ++(left ? m.choice.leftErrors : m.choice.rightErrors);
                if (Timed(a))
                    errors.push_back(TimeOf(a));
            }
        }
    }
    m.times = MeasureTimes(reactions);
    m.errors = m.falseStarts + m.goNoGo.commissions + m.goNoGo.omissions + m.choice.errors;
    if (mode == 'b') {
        GoNoGo& g = m.goNoGo;
        const int go = g.hits + g.omissions, noGo = g.commissions + g.correctRejections;
        g.hitRate = go > 0 ? static_cast<double>(g.hits) / go : 0.0;
        g.falseAlarmRate = noGo > 0 ? static_cast<double>(g.commissions) / noGo : 0.0;
        if (go > 0 && noGo > 0) {
            auto bounded = [](double rate, int n) {
                return std::clamp(rate, 1.0 / (2.0 * n), 1.0 - 1.0 / (2.0 * n));
            };
            g.dPrime = NormalQuantile(bounded(g.hitRate, go)) - NormalQuantile(bounded(g.falseAlarmRate, noGo));
        }
        g.hitTimes = MeasureTimes(hits);
    } else if (mode == 'c') {
        Choice& c = m.choice;
        const int all = c.correct + c.errors;
        c.accuracy = all > 0 ? static_cast<double>(c.correct) / all : 0.0;
        c.correctTimes = MeasureTimes(correct);
        c.errorTimes = MeasureTimes(errors);
        c.leftCorrectTimes = MeasureTimes(leftCorrect);
        c.rightCorrectTimes = MeasureTimes(rightCorrect);
        if (c.correctTimes.count > 0 && c.accuracy > 0)
            c.inverseEfficiency = c.correctTimes.median / c.accuracy;
    }
    return m;
}

}  // namespace history::measures
