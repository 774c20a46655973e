// The History window's picture, as the chart model lays it out: texts that fit and
// never run into each other at any text size and in every language, a histogram
// that one slow answer does not squeeze, both of its series in sight, axes that
// can be read, and a cost that does not grow with the number of series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "history/HistoryWindow.h"
#include "history/chart/ChartModel.h"
#include "support/Session.h"
#include "text/Language.h"

using namespace history;
using namespace history::chart;

namespace {

// A face of fixed pitch: scale 1.0 is 7 by 15 pixels a character, bold a pixel wider.
Measure FixedFace(double scale)
{
    return [scale](const std::string& text, bool bold) {
        std::size_t characters = 0;
        for (const unsigned char c : text)
            characters += (c & 0xC0) != 0x80;  // UTF-8: one per character
        return Extent{static_cast<double>(characters) * (bold ? 8 : 7) * scale, 15 * scale};
    };
}

constexpr std::int64_t kDay = 24LL * 3600 * 1000;
constexpr std::int64_t kStart = 1'767'225'600'000;  // 2026-01-01

ModeSummary Played(int series, std::int64_t every, bool slowOne = false)
{
    ModeSummary s;
    for (int i = 0; i < series; ++i)
        s.averages.push_back({kStart + i * every, 280.0 + (i * 37 % 60)});
    for (int ms = 200; ms < 400; ms += kBucketMs)
        s.histogramAll[ms] = s.histogramRecent[ms] = 20 + (ms - 200) / 10 * ((ms < 300) ? 3 : -3) + 30;
    if (slowOne)
        s.histogramAll[1900] = s.histogramRecent[1900] = 1;
    Series last;
    last.utcMillis = kStart + (series - 1) * every;
    last.utcOffsetMinutes = 120;
    last.times = {301, 288, 275, 310, 266, 290, 281, 299, 270, 305};
    Summarize(last);
    s.last = last;
    s.answers = series * 10;
    // The latest session's times, some of them guesses: both texts are laid out.
    TimingTally timing;
    timing.session = {1, "X11", "picom"};
    Answer a;
    a.utcMillis = last.utcMillis;
    a.rawMs = 290;
    a.rawUs = 290'000;
    a.displayTime = "x11-property";
    a.stampSource = "event";
    a.refreshUs = 16'667;
    timing.Add(a, 10);
    s.timing = timing;
    return s;
}

// How a session's times were taken, from the answers of sessions on different
// desktops.
Answer Timed(const char* onset, const char* flags = "", const char* stamp = "event", int resolutionUs = 1000)
{
    Answer a;
    a.utcMillis = kStart;
    a.rawMs = 250;
    a.rawUs = 250'000;
    a.displayTime = onset;
    a.presentationFlags = flags;
    a.stampSource = stamp;
    a.resolutionUs = resolutionUs;
    return a;
}

struct Area {
    double x0, y0, x1, y1;
};
Area AreaOf(const Label& l, const Measure& measure)
{
    const Extent e = measure(l.text, l.bold);
    return {l.x, l.y, l.x + e.w, l.y + e.h};
}

}  // namespace

// At text scale 1 and 1.5, in every language, at the window's first size and a
// narrow one: no label runs into another, and every one lies inside the window.
TEST(ChartModel, TextsStayApartAndInsideAtAnyScaleAndLanguage)
{
    const ModeSummary s = Played(40, kDay / 3, true);
    for (const char language : {'E', 'R', 'L', 'T'})
        for (const double scale : {1.0, 1.5})
            for (const auto& [width, tall] : {std::pair{640.0, 420.0}, std::pair{480.0, 420.0}, std::pair{500.0, 250.0}}) {
                SCOPED_TRACE(testing::Message() << language << " at " << scale << ", " << width << " by " << tall);
                const Measure measure = FixedFace(scale);
                WindowRequest request;
                request.language = language;
                request.records = {183.4, 0, 0};
                request.sessionRecords = {width < 640.0, false, false};  // the longer name too
                // 500 by 250: a window the screen holds lower than its texts need
                // (GDK_SCALE=2 on 1024 by 768), where the histogram gives way.
                const double height = tall * scale;
                const Picture p = Compose(&s, Mode::A, request, "/home/x", width, height, measure, 5);
                ASSERT_GT(p.labels.size(), tall < 300 ? 10u : 20u);
                for (std::size_t i = 0; i < p.labels.size(); ++i) {
                    const Area a = AreaOf(p.labels[i], measure);
                    EXPECT_GE(a.x0, 0) << p.labels[i].text;
                    EXPECT_LE(a.x1, width) << p.labels[i].text;
                    EXPECT_GE(a.y0, 0) << p.labels[i].text;
                    EXPECT_LE(a.y1, height) << p.labels[i].text;
                    for (std::size_t j = i + 1; j < p.labels.size(); ++j) {
                        const Area b = AreaOf(p.labels[j], measure);
                        const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
                        EXPECT_TRUE(apart) << "'" << p.labels[i].text << "' runs into '" << p.labels[j].text << "'";
                    }
                }
                EXPECT_LE(p.minimum.w, 640.0) << "fits the window's first width";
            }
}

// One answer of 1900 ms among answers of 200 to 400 ms: the regular bars keep most
// of the width and the slow one stands in an overflow bar of its own, labelled.
TEST(ChartModel, ASlowAnswerGoesToAnOverflowBarAndSqueezesNothing)
{
    const ModeSummary s = Played(3, kDay, true);
    const Measure measure = FixedFace(1.0);
    const Picture p = Compose(&s, Mode::A, WindowRequest{}, "", 640, 420, measure);
    double regularRight = 0, left = 1e9;
    int allTime = 0;
    for (const Bar& b : p.bars)
        if (b.ink == Ink::AllTime && b.h > 0 && b.w < 50) {
            ++allTime;
            left = std::min(left, b.x);
        }
    ASSERT_GT(allTime, 10);
    std::vector<double> xs;
    for (const Bar& b : p.bars)
        if (b.ink == Ink::AllTime && b.w < 50 && b.y > 100)
            xs.push_back(b.x);
    std::sort(xs.begin(), xs.end());
    regularRight = xs[xs.size() - 2];  // the last is the overflow bar
    const double span = xs.back() - left;
    EXPECT_GT((regularRight - left) / span, 0.8) << "the regular bars take most of the width";
    const bool overflowLabel = std::any_of(p.labels.begin(), p.labels.end(),
                                           [](const Label& l) { return l.text.rfind("\xE2\x89\xA5", 0) == 0; });
    EXPECT_TRUE(overflowLabel) << "the overflow bar says from what time on";
}

// A mode whose every series is excluded says so, where one never played says it
// has none yet, and the PVT with only stopped tests that they are left out.
TEST(ChartModel, AModeWithEverySeriesExcludedSaysSo)
{
    struct Case {
        Mode mode;
        int excluded, stopped;
        const char* says;
    } cases[] = {
        {Mode::A, 0, 0, "No series yet."},
        {Mode::A, 2, 0, "Every series is excluded (see Sessions)."},
        {Mode::Pvt, 0, 0, "No test yet."},
        {Mode::Pvt, 0, 1, "No whole test yet: tests stopped before their time are left out."},
        {Mode::Pvt, 1, 1, "Every series is excluded (see Sessions)."},
    };
    for (const Case& c : cases) {
        ModeSummary s;
        s.excludedSeries = c.excluded;
        s.stoppedTests = c.stopped;
        s.answers = c.stopped * 17;  // a stopped test's answers are in its histogram
        const Picture p = Compose(&s, c.mode, WindowRequest{}, "", 640, 420, FixedFace(1.0));
        EXPECT_EQ(std::count_if(p.labels.begin(), p.labels.end(), [&](const Label& l) { return l.text == c.says; }),
                  2)
            << c.says << ": where the series stand and where the last one would";
        EXPECT_NE(Describe(&s, c.mode, WindowRequest{}, -1).find(c.says), std::string::npos) << c.says;
    }
}

// Every answer recent: the all-time and the last-30-days bars of a bucket stand
// side by side, so neither hides the other.
TEST(ChartModel, BothHistogramsStayInSight)
{
    const ModeSummary s = Played(3, kDay);
    const Picture p = Compose(&s, Mode::A, WindowRequest{}, "", 640, 420, FixedFace(1.0));
    std::vector<Bar> all, recent;
    for (const Bar& b : p.bars)
        if (b.w > 0 && b.w < 50 && b.h > 0 && b.y > 150)
            (b.ink == Ink::AllTime ? all : recent).push_back(b);
    ASSERT_EQ(all.size(), recent.size());
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_LE(all[i].x + all[i].w, recent[i].x + 0.01) << "bucket " << i;
        EXPECT_NEAR(all[i].h, recent[i].h, 0.01) << "the same shares";
    }
}

// The axes carry ticks a person can read the values off: several values up the
// averages and the shares, round times along the histogram, months along a year.
TEST(ChartModel, AxesAreTicked)
{
    const ModeSummary s = Played(52, 7 * kDay);
    const Picture p = Compose(&s, Mode::A, WindowRequest{}, "", 640, 420, FixedFace(1.0));
    int percent = 0, months = 0, hundreds = 0;
    for (const Label& l : p.labels) {
        percent += !l.text.empty() && l.text.back() == '%';
        months += l.text.size() == 7 && l.text[4] == '-';
        hundreds += l.text == "200" || l.text == "250" || l.text == "300" || l.text == "350";
    }
    EXPECT_GE(percent, 3);
    EXPECT_GE(months, 4) << "a year of series, ticked by months";
    EXPECT_GE(hundreds, 3);
}

// 100,000 series cost what a few hundred do: one band segment per pixel column at
// most, and a trend of as many points.
TEST(ChartModel, ManySeriesAreDrawnAColumnAtATime)
{
    const ModeSummary s = Played(100000, 60 * 1000);
    const Picture p = Compose(&s, Mode::A, WindowRequest{}, "", 640, 420, FixedFace(1.0));
    EXPECT_EQ(p.averagePoints.size(), 100000u);
    EXPECT_LT(p.segments.size(), 800u);
    std::size_t points = 0;
    for (const Polyline& l : p.lines)
        points += l.points.size();
    EXPECT_LT(points, 700u);
    EXPECT_TRUE(p.dots.empty());
}

// The last series says when it was played (its own clock's time of day), and a
// picked series its date, time and average, on the screen and to a screen reader.
TEST(ChartModel, HowTheTimesWereTakenIsSaidWithAWarningWhereTheyAreGuesses)
{
    struct Case {
        const char* desktop;
        const char* compositor;
        std::vector<std::pair<Answer, int>> answers;
        std::vector<std::string> said;  // parts of the sentence
        std::string warning;            // empty: none
    };
    const Case cases[] = {
        {"X11", "", {{Timed("x11-property"), 10}},
         {"on X11: the square timed by the X server's stamp of its drawing, presses stamped by the desktop, "
          "times to 1 ms."},
         ""},
        {"X11", "picom", {{Timed("x11-property"), 10}},
         {"on X11 with picom:"},
         "10 of 10 times rest on a guess: the compositor shows the picture later than it is drawn and does not say "
         "when."},
        {"X11", "Mutter", {{Timed("wm-drawn"), 9}, {Timed("wm-frame-drawn"), 1}},
         {"the window manager's report of drawing it"},
         "1 of 10 times rest on a guess: the window manager's report may have come late."},
        {"Wayland", "weston", {{Timed("wayland-presentation", "vsync+hw_clock", "event", 1), 10}},
         {"on Wayland with weston: the square timed by the compositor's report of showing it", "times to 0.001 ms"},
         ""},
        {"Wayland", "weston", {{Timed("wayland-presentation", "", "event", 1), 10}},
         {"the compositor's report of showing it"},
         "10 of 10 times rest on a guess: the compositor only estimated when the square was shown."},
        {"Wayland", "mutter", {{Timed("drawn"), 2}, {Timed("wayland-presentation", "vsync"), 3},
                               {Timed("wayland-presentation", "vsync", "handler"), 1}},
         {"the compositor's report of showing it"},
         "3 of 6 times rest on a guess: the desktop did not say when the square was shown."},
        {"Windows", "DWM", {{Timed("dwm-vblank"), 4}},
         {"on Windows with DWM: the square timed by the screen refresh after the desktop composed it"}, ""},
    };
    for (const Case& c : cases) {
        TimingTally tally;
        tally.session = {7, c.desktop, c.compositor};
        for (const auto& [answer, count] : c.answers)
            tally.Add(answer, count);
        const TimingWords words = DescribeTiming(tally, 'E');
        SCOPED_TRACE(words.how);
        for (const std::string& part : c.said)
            EXPECT_NE(words.how.find(part), std::string::npos) << part;
        EXPECT_EQ(words.warning, c.warning);
        // Said in every language, the warning too.
        for (const char language : {'R', 'L', 'T'}) {
            const TimingWords other = DescribeTiming(tally, language);
            EXPECT_NE(other.how, words.how);
            EXPECT_EQ(other.warning.empty(), c.warning.empty());
        }
    }
    // In the window below the last series, where there is room, and to a screen reader.
    const ModeSummary s = Played(3, kDay);
    const TimingWords words = DescribeTiming(*s.timing, 'E');
    auto shown = [](const Picture& p, const std::string& start) {
        return std::any_of(p.labels.begin(), p.labels.end(),
                           [&](const Label& l) { return l.text.rfind(start, 0) == 0; });
    };
    const Picture tall = Compose(&s, Mode::A, WindowRequest{}, "", 640, 560, FixedFace(1.0));
    EXPECT_TRUE(shown(tall, "Session of ")) << words.how;
    EXPECT_TRUE(shown(tall, "10 of 10 times rest on a guess")) << words.warning;
    const Picture low = Compose(&s, Mode::A, WindowRequest{}, "", 640, 330, FixedFace(1.0));
    EXPECT_FALSE(shown(low, "Session of ")) << "the charts keep their room";
    const std::string said = Describe(&s, Mode::A, WindowRequest{});
    EXPECT_NE(said.find(words.how + " " + words.warning), std::string::npos) << said;
}

TEST(ChartModel, TimesOfDayAreShownAndDescribed)
{
    const ModeSummary s = Played(3, kDay);
    WindowRequest request;
    const Picture p = Compose(&s, Mode::A, request, "", 640, 420, FixedFace(1.0), 1);
    const std::string played = "2026-01-03 02:00";  // 00:00 UTC, two hours ahead
    const bool lastShown = std::any_of(p.labels.begin(), p.labels.end(),
                                       [&](const Label& l) { return l.text.rfind(played, 0) == 0; });
    EXPECT_TRUE(lastShown);
    const std::string picked = LocalDateTime(kStart + kDay) + "   " + "317.0 ms";
    const bool pickedShown = std::any_of(p.labels.begin(), p.labels.end(),
                                         [&](const Label& l) { return l.text == picked; });
    EXPECT_TRUE(pickedShown) << picked;
    const std::string said = Describe(&s, Mode::A, request, 1);
    for (const std::string& part : {LocalDateTime(kStart + kDay), std::string("317.0 ms"), std::string("Series: 3"),
                                    played, std::string("average 288.5")})
        EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
    EXPECT_EQ(NearestSeries(p, p.averagePoints[2].x - 1), 2);
}

// The PVT's view: each whole test's median as the points, its lapses as red bars
// from the chart's foot (the most of them a quarter of its height, the others in
// proportion), said in words for the test picked; no record line, whatever the
// records of the modes.
TEST(ChartModel, EachPvtTestShowsItsMedianAndItsLapses)
{
    ModeSummary s = Played(3, kDay);
    s.lapses = {0, 2, 4};
    s.last->mode = Mode::Pvt;
    s.last->test = "PVT-B";
    WindowRequest request;
    request.records = {250.0, 300.0, 350.0};
    const Picture p = Compose(&s, Mode::Pvt, request, "", 640, 480, FixedFace(1.0), 2);
    EXPECT_EQ(p.recordY, -1.0);
    std::vector<Bar> lapses;
    for (const Bar& b : p.bars)
        if (b.ink == Ink::Record)
            lapses.push_back(b);
    ASSERT_EQ(lapses.size(), 2u);
    const Box& box = p.averagesBox;
    EXPECT_NEAR(lapses[1].h, box.h / 4, 1e-9);
    EXPECT_NEAR(lapses[0].h, box.h / 8, 1e-9);
    EXPECT_NEAR(lapses[1].y + lapses[1].h, box.y + box.h, 1e-9) << "from the chart's foot";
    EXPECT_NEAR(lapses[1].x + lapses[1].w / 2, p.averagePoints[2].x, 1e-9) << "under its test's median";
    auto shows = [&](const std::string& text) {
        return std::any_of(p.labels.begin(), p.labels.end(), [&](const Label& l) { return l.text.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(shows("red bars: lapses"));
    EXPECT_TRUE(shows("Median RT of each PVT, ms"));
    EXPECT_TRUE(shows(", 4 lapses")) << "the test picked";
    EXPECT_TRUE(shows("PVT-B: median")) << "the last test's figures";
    EXPECT_NE(Describe(&s, Mode::Pvt, request, 1).find(", 2 lapses. PVT. Whole tests: 3,"), std::string::npos)
        << Describe(&s, Mode::Pvt, request, 1);
}

// Every control of the History window that a key reaches (Alt and its letter) has a
// letter of its own in each language: the mode switch, the period, the marks (both
// of each may show at once), the exports and Close.
TEST(HistoryWindowTexts, EveryAccessKeyIsUniquePerLanguage)
{
    using namespace history::text;
    const LangText* controls[] = {&kModeButton[0], &kModeButton[1], &kModeButton[2], &kModeButton[3],
                                  &kPeriodLabel,    &kExcludeSession, &kExcludeSeries, &kExportButton,
                                  &kBidsButton,     &kCloseButton};
    const LangText* instead[][2] = {{&kExcludeSession, &kIncludeSession}, {&kExcludeSeries, &kIncludeSeries}};
    for (const char language : {'E', 'R', 'L', 'T'}) {
        std::vector<std::string> keys;
        auto keyOf = [&](const LangText& text) {
            const std::string label = ChooseText(language, text);
            const auto at = label.find('&');
            EXPECT_NE(at, std::string::npos) << label;
            std::string key = label.substr(at + 1, 1);
            if (static_cast<unsigned char>(key[0]) >= 0x80)  // a letter of two bytes
                key = label.substr(at + 1, 2);
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            return key;
        };
        for (const LangText* text : controls)
            keys.push_back(keyOf(*text));
        for (const auto& pair : instead)
            EXPECT_EQ(keyOf(*pair[0]), keyOf(*pair[1])) << language << ": a mark keeps its key when it turns";
        std::vector<std::string> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
            << language << ": two controls share a key";
    }
}

// The record over the charts is named by what it is: the records file's total one,
// or this session's where it beats it (it becomes the total record at exit). The
// view says which when it opens the window.
TEST(ChartModel, TheRecordIsNamedByWhatItIs)
{
    struct Case {
        const char* what;
        double total, session;
        const char* label;
    };
    const Case cases[] = {
        {"the file's", 250.0, 0.0, "total record 250.0 ms"},
        {"a worse session", 250.0, 260.4, "total record 250.0 ms"},
        {"a first series", 0.0, 277.1, "session record 277.1 ms"},
        {"a better session", 250.0, 248.7, "session record 248.7 ms"},
    };
    const ModeSummary s = Played(12, kDay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::Session session;
        session.doc.m_dTotalRecord = {c.total, 0.0, 0.0};
        session.doc.m_dSessionRecord = {c.session, 0.0, 0.0};
        session.view.ShowHistoryWindow();
        ASSERT_EQ(session.sim.historyShown.size(), 1u);
        const Picture p = Compose(&s, Mode::A, session.sim.historyShown[0], "/home/x", 640, 420, FixedFace(1.0), 5);
        EXPECT_TRUE(std::any_of(p.labels.begin(), p.labels.end(), [&](const Label& l) { return l.text == c.label; }));
    }
}
