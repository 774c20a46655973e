/*
 * Reduces answers to summary figures: the spread of response times, error counts and rates, d' and
 * the PVT's scores. Tally::Add sorts each answer into counters and lists of times by mode and
 * verdict, and Tally::Result derives the rest on a copy of the counters, so a tally can be read
 * and then added to again. MeasureTimes sorts its times before it calls Percentile, which relies
 * on that order. Times are in milliseconds, except in the PVT's trials, which hold microseconds
 * until Result converts them.
 */
#include "history/measures/Measures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace history::measures {

namespace {

// Microseconds win where they were kept: a rawUs of 251300 gives 251.3. With neither time kept the
// result is negative, so callers ask Timed first.
double TimeOf(const Answer& a)
{
    return a.rawUs >= 0 ? static_cast<double>(a.rawUs) / 1000.0 : static_cast<double>(a.rawMs);
}

// A negative field means that no time was kept; zero counts as a time.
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
    // Without this return, size() - 1 below would wrap round, being unsigned.
    if (sorted.empty())
        return 0.0;
    // For 200, 220, 240, 300 and p = 90 the rank is 0.9 * 3 = 2.7, so the result lies 0.7 of the
    // way from 240 to 300: 282.
    const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // At the last value there is no neighbour above, so the index stays there and the difference
    // added is zero.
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
    // A single time would divide by n - 1 = 0; its sd stays 0, and so does its cv.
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
    // The lower tail works from the logarithm of p, the middle from the squared distance to 0.5,
    // and the upper tail mirrors the lower with 1 - p and the sign turned.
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
    // e is how far the distribution function at x misses p. Dividing it by the normal density
    // there (u) turns the miss into a step along x, which the last line applies with Halley's
    // correction.
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    constexpr double kSqrtTwoPi = 2.5066282746310002;
    const double u = e * kSqrtTwoPi * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

Tally::Tally(Mode mode)
{
    m_counts.mode = mode;
}

void Tally::Add(const Answer& a, std::int64_t series, bool stopped)
{
    Measures& m = m_counts;
    if (a.mode != m.mode || a.practice)
        return;
    ++m.answers;
    if (m.mode == Mode::Pvt) {
        // The PVT is scored by test: only those that ran their time are a result.
        pvt::Test form;
        // An answer with an unknown test name has already been counted in answers, but belongs to
        // no form.
        if (!pvt::TestOfName(a.test, &form))
            return;
        const int f = static_cast<int>(form);
        if (a.verdict == Verdict::FalseStart)
            ++m.falseStarts;
        // Sets of series ids count tests, not trials: eighty trials of series 12 are one test.
        // Trials with no series share id 0 and so count as one stopped test.
        if (stopped || series <= 0) {
            m_stopped[f].insert(series);
            return;
        }
        m_whole[f].insert(series);
        pvt::Trial trial;
        trial.verdict = a.verdict == Verdict::FalseStart ? pvt::Verdict::FalseStart
                        : a.verdict == Verdict::Timeout  ? pvt::Verdict::Timeout
                        : a.verdict == Verdict::Lapse    ? pvt::Verdict::Lapse
                                                         : pvt::Verdict::Reaction;
        trial.rtUs = a.rawUs >= 0 ? a.rawUs : a.rawMs >= 0 ? a.rawMs * 1000LL : -1;
        trial.resolutionUs = a.resolutionUs;
        trial.intervalMs = a.waitMs;
        // False starts and timeouts pass without a time. The series is already in m_whole, so its
        // test counts as whole even if this trial is dropped.
        if ((trial.verdict == pvt::Verdict::Reaction || trial.verdict == pvt::Verdict::Lapse) && trial.rtUs < 0)
            return;  // a response with no time kept cannot be scored
        m_trials[f].push_back(trial);
        return;
    }
    // Returning here keeps a false start out of the mode's own errors below; Result adds the two
    // together.
    if (a.verdict == Verdict::FalseStart) {
        ++m.falseStarts;
        return;
    }
    if (a.verdict == Verdict::Reaction && Timed(a))
        m_reactions.push_back(TimeOf(a));
    if (m.mode == Mode::B) {
        // Any colour but red is taken as green, and a verdict outside the four branches changes no
        // go/no-go count.
        const bool go = a.colour == "red";
        if (go && a.verdict == Verdict::Reaction) {
            ++m.goNoGo.hits;
            if (Timed(a))
                m_hits.push_back(TimeOf(a));
        } else if (go && a.verdict == Verdict::Withheld) {
            ++m.goNoGo.omissions;
        } else if (!go && a.verdict == Verdict::Mistake) {
            ++m.goNoGo.commissions;
        } else if (!go && a.verdict == Verdict::Withheld) {
            ++m.goNoGo.correctRejections;
        }
    } else if (m.mode == Mode::C) {
        // The hand is the one the square called for, so a wrong answer to yellow is a left error
        // though the right hand gave it.
        const bool left = a.colour == "yellow";
        if (a.verdict == Verdict::Reaction) {
            ++m.choice.correct;
            if (Timed(a)) {
                m_correct.push_back(TimeOf(a));
                (left ? m_leftCorrect : m_rightCorrect).push_back(TimeOf(a));
            }
        } else if (a.verdict == Verdict::Mistake) {
            ++m.choice.errors;
            ++(left ? m.choice.leftErrors : m.choice.rightErrors);
            if (Timed(a))
                m_errors.push_back(TimeOf(a));
        }
    }
}

Measures Tally::Result() const
{
    Measures m = m_counts;
    m.times = MeasureTimes(m_reactions);
    m.errors = m.falseStarts + m.goNoGo.commissions + m.goNoGo.omissions + m.choice.errors;
    if (m.mode == Mode::B) {
        GoNoGo& g = m.goNoGo;
        const int go = g.hits + g.omissions, noGo = g.commissions + g.correctRejections;
        g.hitRate = go > 0 ? static_cast<double>(g.hits) / go : 0.0;
        g.falseAlarmRate = noGo > 0 ? static_cast<double>(g.commissions) / noGo : 0.0;
        if (go > 0 && noGo > 0) {
            // Rates of 0 and 1 would have infinite quantiles. With 20 red squares all hit, 1
            // becomes 1 - 1/40 = 0.975, whose quantile is about 1.96. n must be above zero, which
            // the condition around this ensures.
            auto bounded = [](double rate, int n) {
                return std::clamp(rate, 1.0 / (2.0 * n), 1.0 - 1.0 / (2.0 * n));
            };
            g.dPrime = NormalQuantile(bounded(g.hitRate, go)) - NormalQuantile(bounded(g.falseAlarmRate, noGo));
        }
        g.hitTimes = MeasureTimes(m_hits);
    } else if (m.mode == Mode::C) {
        Choice& c = m.choice;
        const int all = c.correct + c.errors;
        c.accuracy = all > 0 ? static_cast<double>(c.correct) / all : 0.0;
        c.correctTimes = MeasureTimes(m_correct);
        c.errorTimes = MeasureTimes(m_errors);
        c.leftCorrectTimes = MeasureTimes(m_leftCorrect);
        c.rightCorrectTimes = MeasureTimes(m_rightCorrect);
        // A median of 400 ms at an accuracy of 0.8 gives 500 ms.
        if (c.correctTimes.count > 0 && c.accuracy > 0)
            c.inverseEfficiency = c.correctTimes.median / c.accuracy;
    } else if (m.mode == Mode::Pvt) {
        std::vector<double> all;
        for (int f = 0; f < kPvtForms; ++f) {
            PvtTests& tests = m.pvt[f];
            tests.whole = static_cast<int>(m_whole[f].size());
            tests.stopped = static_cast<int>(m_stopped[f].size());
            tests.scores = pvt::Score(m_trials[f], static_cast<pvt::Test>(f));
            std::vector<double> responses;
            for (const pvt::Trial& t : m_trials[f])
                if (t.verdict == pvt::Verdict::Reaction || t.verdict == pvt::Verdict::Lapse)
                    responses.push_back(static_cast<double>(t.rtUs) / 1000.0);
            // The copy into all has to come before responses is moved from on the next line.
            all.insert(all.end(), responses.begin(), responses.end());
            tests.times = MeasureTimes(std::move(responses));
        }
        // PVT answers do not reach m_reactions, so the times set at the top are empty and are
        // replaced here by those of both forms.
        m.times = MeasureTimes(std::move(all));
    }
    return m;
}

Measures Measure(Mode mode, const std::vector<Answer>& answers)
{
    Tally tally(mode);
    for (const Answer& a : answers)
        tally.Add(a);
    return tally.Result();
}

}  // namespace history::measures
