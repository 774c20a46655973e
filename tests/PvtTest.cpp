// The PVT: its scores worked out by hand, and the procedure run on the simulated
// clock through the view, as a person runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "pvt/Digits.h"
#include "pvt/Procedure.h"
#include "support/Session.h"

namespace {

using pvt::Trial;
using pvt::Verdict;

Trial Rt(int ms, Verdict verdict, bool practice = false)
{
    return {2000, verdict, ms * 1000LL, practice};
}
const Trial kTimeout{2000, Verdict::Timeout, -1, false};
const Trial kEarly{2000, Verdict::FalseStart, 50'000, false};   // within 100 ms of the counter
const Trial kNoCounter{2000, Verdict::FalseStart, -1, false};   // with no counter on the screen

// The history the view hands its trials and tests to.
struct KeptLog : history::Log {
    std::vector<history::Answer> answers;
    std::vector<history::Series> series;
    std::map<std::string, std::string> settings;
    history::Problem Add(const history::Answer& answer, const history::Series* s) override
    {
        answers.push_back(answer);
        if (s)
            series.push_back(*s);
        return history::Problem::None;
    }
    history::Problem AddSeries(const history::Series& s) override
    {
        series.push_back(s);
        return history::Problem::None;
    }
    void BeginSession(const history::Session&) override {}
    std::optional<std::string> Setting(const std::string& name) override
    {
        const auto found = settings.find(name);
        return found == settings.end() ? std::nullopt : std::optional(found->second);
    }
    history::Problem SetSetting(const std::string& name, const std::string& value) override
    {
        settings[name] = value;
        return history::Problem::None;
    }
};

bool CounterShown(const Session& s)
{
    return std::any_of(s.sim.screen.rects.begin(), s.sim.screen.rects.end(),
                       [](const DrawnRect& r) { return r.fill == kRed; });
}

// Lets time pass until the counter is on the screen; the milliseconds waited.
int WaitForCounter(Session& s, int limitMs = 40'000)
{
    for (int waited = 0; waited < limitMs; ++waited) {
        if (s.view.Pvt() && s.view.Pvt()->GetPhase() == pvt::Procedure::Phase::Counter)
            return waited;
        s.Wait(1);
    }
    return -1;
}

}  // namespace

// Trials and their scores worked out by hand (see each row's comment).
TEST(Pvt, ScoresAreThoseOfThePublishedDefinitions)
{
    struct Case {
        const char* name;
        pvt::Test test;
        std::vector<Trial> trials;
        pvt::Scores expected;
    };
    // RTs 200, 250, 300, 400, 600 ms, a timeout, two false starts, and a practice
    // trial that counts for nothing. Valid responses 5, median 300, mean 1750/5 =
    // 350; 1/RT: 5 + 4 + 3.333 + 2.5 + 1.667 = 16.5, / 5 = 3.3 per s; a tenth of 5
    // is 1: the fastest 200 ms, the slowest 1/0.6 s = 1.667 per s.
    const std::vector<Trial> mixed = {Rt(300, Verdict::Reaction), Rt(200, Verdict::Reaction),
                                      Rt(1000, Verdict::Lapse, true), kNoCounter,
                                      Rt(600, Verdict::Lapse), kTimeout, Rt(250, Verdict::Reaction),
                                      kEarly, Rt(400, Verdict::Reaction)};
    std::vector<Trial> mixedB = mixed;
    mixedB.back().verdict = Verdict::Lapse;  // 400 ms is a lapse of the PVT-B (355 ms)
    // 15 RTs of 100 to 240 ms in steps of 10: median and mean 170; a tenth of 15 is
    // 2: (100 + 110) / 2 = 105 ms, and (1/0.24 + 1/0.23) / 2 = 4.2572 per s.
    std::vector<Trial> fifteen;
    for (int ms = 240; ms >= 100; ms -= 10)
        fifteen.push_back(Rt(ms, Verdict::Reaction));
    double speeds = 0;
    for (int ms = 100; ms <= 240; ms += 10)
        speeds += 1000.0 / ms;

    const Case cases[] = {
        // stimuli 5 + 1 timeout = 6; lapses 600 ms and the timeout; 1 - (2 + 2) / (6 + 2)
        {"PVT", pvt::Test::Pvt, mixed, {6, 5, 300, 350, 3.3, 2, 2, 1, 200, 1000.0 / 600, 0.5}},
        // the same with 400 ms a lapse too: 1 - (3 + 2) / (6 + 2)
        {"PVT-B", pvt::Test::PvtB, mixedB, {6, 5, 300, 350, 3.3, 3, 2, 1, 200, 1000.0 / 600, 0.375}},
        {"fifteen", pvt::Test::Pvt, fifteen,
         {15, 15, 170, 170, speeds / 15, 0, 0, 0, 105, (1000.0 / 240 + 1000.0 / 230) / 2, 1.0}},
        {"nothing but false starts", pvt::Test::PvtB, {kNoCounter, kEarly}, {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0.0}},
        {"no trials", pvt::Test::Pvt, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pvt::Scores s = pvt::Score(c.trials, c.test), e = c.expected;
        EXPECT_EQ(s.stimuli, e.stimuli);
        EXPECT_EQ(s.responses, e.responses);
        EXPECT_DOUBLE_EQ(s.medianMs, e.medianMs);
        EXPECT_DOUBLE_EQ(s.meanMs, e.meanMs);
        EXPECT_NEAR(s.meanSpeed, e.meanSpeed, 1e-12);
        EXPECT_EQ(s.lapses, e.lapses);
        EXPECT_EQ(s.falseStarts, e.falseStarts);
        EXPECT_EQ(s.timeouts, e.timeouts);
        EXPECT_DOUBLE_EQ(s.fastest10Ms, e.fastest10Ms);
        EXPECT_NEAR(s.slowest10Speed, e.slowest10Speed, 1e-12);
        EXPECT_DOUBLE_EQ(s.performance, e.performance);
    }
}

TEST(Pvt, EachResponseIsJudgedByItsTestsLimits)
{
    struct Case {
        std::int64_t rtUs;
        pvt::Test test;
        Verdict verdict;
    };
    const Case cases[] = {
        {0, pvt::Test::Pvt, Verdict::FalseStart},          {99'999, pvt::Test::Pvt, Verdict::FalseStart},
        {100'000, pvt::Test::Pvt, Verdict::Reaction},      {499'999, pvt::Test::Pvt, Verdict::Reaction},
        {500'000, pvt::Test::Pvt, Verdict::Lapse},         {354'999, pvt::Test::PvtB, Verdict::Reaction},
        {355'000, pvt::Test::PvtB, Verdict::Lapse},        {499'999, pvt::Test::PvtB, Verdict::Lapse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pvt::Judge(c.rtUs, c.test), c.verdict) << c.rtUs << " us";
}

// The intervals cover their range evenly, and a run started at another moment
// draws others: nobody can learn when the next counter comes.
TEST(Pvt, IntervalsAreInRangeAndUnpredictable)
{
    for (const pvt::Test test : {pvt::Test::Pvt, pvt::Test::PvtB}) {
        const pvt::Rules& rules = pvt::RulesOf(test);
        SCOPED_TRACE(rules.name);
        auto intervals = [&](std::uint32_t seed) {
            pvt::Procedure p(test, false, seed);
            std::uint32_t now = 5000;
            p.Begin(now);
            std::vector<int> drawn;
            for (int i = 0; i < 400; ++i) {
                drawn.push_back(p.IntervalMs());
                now += p.WaitFrom(now);
                EXPECT_EQ(p.DueAt(now), pvt::Procedure::Due::Counter);
                p.CounterShown(now);
                now += 250;
                p.Respond(now);
                p.Begin(now);  // a fresh test each time: the time never runs out
            }
            return drawn;
        };
        const std::vector<int> a = intervals(1'765'000'123), b = intervals(1'765'000'124);
        EXPECT_NE(a, b);
        const auto [low, high] = std::minmax_element(a.begin(), a.end());
        EXPECT_GE(*low, rules.shortestIntervalMs);
        EXPECT_LE(*high, rules.longestIntervalMs);
        int quarters[4] = {};
        const int span = rules.longestIntervalMs - rules.shortestIntervalMs + 1;
        for (const int ms : a)
            ++quarters[(ms - rules.shortestIntervalMs) * 4 / span];
        for (const int n : quarters)
            EXPECT_GT(n, 60) << "400 intervals, about 100 in each quarter of the range";
        EXPECT_GT(std::set<int>(a.begin(), a.end()).size(), 300u);
    }
}

// A PVT-B run through the view: the counter after the interval, the response
// timed from the counter's first frame and shown, a false start, a timeout with
// its alert, and the end on time waiting for the counter then on the screen.
TEST(Pvt, ARunThroughTheViewEndsOnTimeAndKeepsEveryTrial)
{
    KeptLog log;
    Session s(0, &log);
    s.Open();
    s.Press(vk::kP);
    EXPECT_EQ(s.doc.m_strPage, "pvt");
    EXPECT_TRUE(s.Shows("PVT: psychomotor vigilance test."));
    s.Press(0x33);  // 3: the PVT-B
    ASSERT_TRUE(s.view.IsPvtRunning());
    const std::uint64_t begun = s.sim.Elapsed();

    // The first counter comes within the interval and counts from 0; its first
    // frame alone reads the clock while it paints (a shell takes that moment for the
    // stimulus's onset), its redraws never.
    s.sim.ticksReadInPaint = 0;
    const int waited = WaitForCounter(s);
    EXPECT_GE(waited, 1000);
    EXPECT_LE(waited, 4000);
    EXPECT_TRUE(CounterShown(s));
    EXPECT_EQ(s.sim.ticksReadInPaint, 1);
    const int paints = s.sim.paintCount;
    s.Wait(247);
    EXPECT_TRUE(CounterShown(s)) << "the counter runs on";
    EXPECT_GE(s.sim.paintCount - paints, 20) << "drawn again every 10 ms";
    EXPECT_EQ(s.sim.ticksReadInPaint, 1);
    s.Wait(3);
    s.Press(key::Space);
    ASSERT_EQ(log.answers.size(), 1u);
    EXPECT_EQ(log.answers[0].verdict, history::Verdict::Reaction);
    EXPECT_EQ(log.answers[0].shownMs, 250);
    EXPECT_EQ(log.answers[0].mode, Mode::Pvt);
    EXPECT_EQ(log.answers[0].test, "PVT-B");
    EXPECT_EQ(log.answers[0].waitMs, waited);
    // The stopped counter shows the time for a second, then the view is blank.
    const auto shown = s.sim.screen.rects;
    s.Wait(990);
    EXPECT_EQ(s.sim.screen.rects.size(), shown.size());
    s.Wait(10);
    EXPECT_FALSE(CounterShown(s));

    // A press with no counter: a false start, "FS" for a moment, the interval anew.
    s.Press(key::Space);
    ASSERT_EQ(log.answers.size(), 2u);
    EXPECT_EQ(log.answers[1].verdict, history::Verdict::FalseStart);
    EXPECT_EQ(log.answers[1].colour, "");
    EXPECT_TRUE(CounterShown(s)) << "FS";
    EXPECT_GE(WaitForCounter(s), 1000) << "a whole new interval";

    // A counter let run: a timeout at 30 s, with an alert.
    s.Wait(29'999);
    EXPECT_EQ(log.answers.size(), 2u);
    s.Wait(20);
    ASSERT_EQ(log.answers.size(), 3u);
    EXPECT_EQ(log.answers[2].verdict, history::Verdict::Timeout);
    EXPECT_EQ(s.sim.beeps.size(), 1u);

    // Answer every counter at 300 ms, and leave the first one of the last 25 s on
    // the screen as the three minutes run out: it is waited for, and nothing comes
    // after it.
    for (;;) {
        ASSERT_GE(WaitForCounter(s), 0);
        if (s.sim.Elapsed() - begun >= 180'000 - 25'000)
            break;
        s.Wait(300);
        s.Press(key::Z);
    }
    const std::size_t kept = log.answers.size();
    while (s.sim.Elapsed() - begun < 181'000)
        s.Wait(100);
    EXPECT_TRUE(s.view.IsPvtRunning());
    EXPECT_TRUE(CounterShown(s));
    s.Press(key::Z);
    EXPECT_FALSE(s.view.IsPvtRunning());
    EXPECT_EQ(log.answers.size(), kept + 1);
    EXPECT_EQ(log.answers.back().verdict, history::Verdict::Lapse) << "the last one, answered late";

    ASSERT_EQ(log.series.size(), 1u);
    EXPECT_EQ(log.series[0].test, "PVT-B");
    EXPECT_FALSE(log.series[0].stopped);
    EXPECT_EQ(log.series[0].mode, Mode::Pvt);
    const pvt::Scores scores = s.view.Pvt()->GetScores();
    EXPECT_EQ(log.series[0].times.size(), static_cast<std::size_t>(scores.responses));
    EXPECT_EQ(scores.falseStarts, 1);
    EXPECT_EQ(scores.timeouts, 1);
    EXPECT_TRUE(s.Shows("PVT-B: results."));
    EXPECT_TRUE(s.Shows("False starts: 1"));
    EXPECT_TRUE(s.Shows("No response in 30 s: 1"));
}

// Esc stops the test: what was played is kept, the test marked as stopped. Its
// median and mean are the scores', of the time as finely as it was measured
// (279.9 ms), where the series keeps whole ms.
TEST(Pvt, EscStopsATestWhichIsKeptAsStopped)
{
    KeptLog log;
    Session s(0, &log);
    s.Open();
    s.Press(vk::kP);
    s.Press(0x31);  // 1: the PVT of 10 minutes
    ASSERT_GE(WaitForCounter(s), 2000);
    s.sim.fineMoments = Clock::FineMoments{10'000'000, 10'279'900, 1};
    s.Wait(280);
    s.Press(key::Space);
    s.Wait(1500);
    s.Press(vk::kEscape);
    EXPECT_FALSE(s.view.IsPvtRunning());
    ASSERT_EQ(log.series.size(), 1u);
    EXPECT_TRUE(log.series[0].stopped);
    EXPECT_EQ(log.series[0].test, "PVT");
    EXPECT_EQ(log.series[0].times, std::vector<int>{279});
    EXPECT_DOUBLE_EQ(log.series[0].median, 279.9);
    EXPECT_DOUBLE_EQ(log.series[0].average, 279.9);
    EXPECT_DOUBLE_EQ(s.view.Pvt()->GetScores().medianMs, 279.9) << "the score page's";
    EXPECT_EQ(s.doc.m_strPage, "pvt") << "its scores, marked as stopped";
    s.Press(vk::kEscape);
    EXPECT_EQ(s.doc.m_strPage, "explanation");
}

// A test the program's end cuts short (the close box, a signal, the end of the
// session) is kept as Esc keeps it: its trials with it, marked stopped.
TEST(Pvt, ATestEndedWithTheProgramIsKeptAsStopped)
{
    KeptLog log;
    Session s(0, &log);
    s.Open();
    s.Press(vk::kP);
    s.Press(0x33);  // 3: the PVT-B
    ASSERT_GE(WaitForCounter(s), 1000);
    s.Wait(250);
    s.Press(key::Space);
    s.view.OnDestroy();
    ASSERT_EQ(log.series.size(), 1u);
    EXPECT_TRUE(log.series[0].stopped);
    EXPECT_EQ(log.series[0].test, "PVT-B");
    EXPECT_EQ(log.series[0].times, std::vector<int>{250});
    EXPECT_EQ(log.answers.size(), 1u);
}

// Started from the command line, the test first says what it asks and how long it
// lasts, and waits for a key: a participant who never saw the choice page knows
// what to do before the first counter.
TEST(Pvt, TheCommandLinesTestWaitsForAKeyAfterItsInstructions)
{
    KeptLog log;
    Session s(0, &log);
    s.Open();
    s.view.OfferPvt(pvt::Test::PvtB);
    s.Wait(6000);
    EXPECT_FALSE(s.view.IsPvtRunning()) << "no test before the key";
    EXPECT_FALSE(CounterShown(s));
    EXPECT_TRUE(s.Shows("PVT-B: 3 minutes, counters at random moments 1-4 s apart."));
    EXPECT_TRUE(s.Shows("Any key - start.  [Esc] - index page."));
    s.Press(key::Space);
    EXPECT_TRUE(s.view.IsPvtRunning());
    EXPECT_EQ(s.view.Pvt()->GetTest(), pvt::Test::PvtB);
    EXPECT_GE(WaitForCounter(s), 1000) << "the key that started it is no response";
    EXPECT_TRUE(log.answers.empty());

    s.view.OfferPvt(pvt::Test::Pvt);  // Esc leaves it, as any page
    s.Press(vk::kEscape);
    EXPECT_EQ(s.doc.m_strPage, "explanation");
    EXPECT_FALSE(s.view.Pvt());
}

// The practice minute, chosen on the page and kept: its trials are kept but not scored.
TEST(Pvt, ThePracticeMinuteIsKeptButNotScored)
{
    KeptLog log;
    Session s(0, &log);
    s.Open();
    s.Press(vk::kP);
    EXPECT_TRUE(s.Shows("[H] - first a minute for practice, not scored: off."));
    s.Press(0x48);
    EXPECT_TRUE(s.Shows("[H] - first a minute for practice, not scored: on."));
    EXPECT_EQ(log.settings["pvt_practice"], "1");
    s.Press(0x33);
    const std::uint64_t begun = s.sim.Elapsed();
    while (s.sim.Elapsed() - begun < 70'000) {
        ASSERT_GE(WaitForCounter(s), 0);
        s.Wait(260);
        s.Press(key::Space);
    }
    ASSERT_GE(log.answers.size(), 2u);
    EXPECT_TRUE(log.answers.front().practice);
    EXPECT_FALSE(log.answers.back().practice);
    const int practised = static_cast<int>(std::count_if(log.answers.begin(), log.answers.end(),
                                                         [](const history::Answer& a) { return a.practice; }));
    EXPECT_EQ(s.view.Pvt()->GetScores().responses, static_cast<int>(log.answers.size()) - practised);
    EXPECT_EQ(s.view.Pvt()->Length(), 240'000u);
}

TEST(Pvt, DigitsAreSevenSegmentsCentred)
{
    struct Case {
        const char* text;
        std::size_t segments;
    };
    const Case cases[] = {{"0", 6}, {"1", 2}, {"8", 7}, {"FS", 4 + 8}, {"30000", 5 + 6 * 4}, {"", 0}};
    for (const Case& c : cases) {
        const auto segments = pvt::SegmentsOf(c.text, {200, 100}, 72);
        EXPECT_EQ(segments.size(), c.segments) << c.text;
        if (segments.empty())
            continue;
        int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
        for (const Rect& r : segments) {
            left = std::min(left, r.left), right = std::max(right, r.right);
            top = std::min(top, r.top), bottom = std::max(bottom, r.bottom);
        }
        if (std::string_view(c.text) != "1") {  // a 1 stands on the right of its place, as on any display
            EXPECT_LE(std::abs((left + right) / 2 - 200), 4) << c.text;
        }
        const Rect box = pvt::CounterBox({200, 100}, 72);
        EXPECT_TRUE(left >= box.left && right <= box.right && top >= box.top && bottom <= box.bottom) << c.text;
    }
    // A false start's "FS" never reads as "F5".
    const auto s = pvt::SegmentsOf("S", {200, 100}, 72), five = pvt::SegmentsOf("5", {200, 100}, 72);
    EXPECT_FALSE(std::equal(s.begin(), s.end(), five.begin(), five.end(), [](const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }));
}

// Once the display has said when the counter was shown, the program's clock is held
// back by the display's lag: a moment read then may come before the onset read in
// the paint. It is no timeout, and the counter shows 0.
TEST(Pvt, AClockHeldBackByTheDisplaysLagIsNoTimeout)
{
    pvt::Procedure p(pvt::Test::PvtB, false, 7);
    p.Begin(100'000);
    const std::uint32_t onset = 100'000 + static_cast<std::uint32_t>(p.IntervalMs());
    p.CounterShown(onset);
    EXPECT_EQ(p.DueAt(onset - 12), pvt::Procedure::Due::Nothing);
    EXPECT_EQ(p.DisplayAt(onset - 12).ms, 0);
    EXPECT_EQ(p.WaitFrom(onset - 12), static_cast<std::uint32_t>(pvt::kTimeoutMs));
    EXPECT_EQ(p.Respond(onset - 3).verdict, Verdict::FalseStart);
}
