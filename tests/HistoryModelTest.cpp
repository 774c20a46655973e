// The History window's state, as both shells show it: what stays picked when the
// history is read again, and what the marks' buttons offer and do.
#include <gtest/gtest.h>

#include "history/sqlite/SqliteHistory.h"
#include "history/measures/MeasuresTable.h"
#include "host/HistoryModel.h"
#include "support/KeptRuns.h"

using namespace history;

namespace {

// One run of the program: a series of mode A (ten reactions of ms, ms+10, ...), then
// a false start, which belongs to no series.
void KeepRun(std::int64_t utc, int ms, const char* participant = "")
{
    std::vector<kept::Given> answers;
    for (int i = 0; i < 10; ++i)
        answers.push_back(kept::A(ms + 10 * i));
    answers.push_back(kept::kFalseStart);
    kept::KeepRun(utc, answers, true, participant);
}

const char* Label(const host::HistoryModel::Mark& mark)
{
    return mark.label ? mark.label->english : "(none)";
}

}  // namespace

TEST(HistoryModel, WhatIsPickedStaysPickedWhenTheHistoryIsReadAgain)
{
    KeepRun(kept::kNow - kept::kDay, 300);
    KeepRun(kept::kNow, 250);
    host::HistoryModel model(WindowRequest{}, kDatabaseName);
    ASSERT_TRUE(model.Pages().Read());
    EXPECT_TRUE(model.ParticipantChoices().empty()) << "no one's but the user's own: nothing to choose";
    EXPECT_FALSE(model.ToggleMark(true)) << "nothing listed, nothing to mark";

    model.ListSessions();
    ASSERT_EQ(model.Sessions().size(), 2u);
    EXPECT_EQ(model.PickedSession(), 0) << "the latest, at first";
    EXPECT_EQ(model.Answers().size(), 11u);
    EXPECT_EQ(model.PickedAnswer(), -1);
    EXPECT_TRUE(model.SessionMark().offered);
    EXPECT_FALSE(model.SeriesMark().offered) << "no answer picked";

    model.PickSession(1);  // the earlier run
    model.PickAnswer(10);  // its false start: of no series
    EXPECT_FALSE(model.SeriesMark().offered);
    model.PickAnswer(3);
    ASSERT_TRUE(model.SeriesMark().offered);
    EXPECT_STREQ(Label(model.SeriesMark()), "Exclude se&ries");
    EXPECT_EQ(model.ToggleMark(false), std::optional<std::string>(""));

    // Read again after the mark: the same session and answer are picked, and the
    // button now counts the series again.
    model.ListSessions();
    EXPECT_EQ(model.PickedSession(), 1);
    EXPECT_EQ(model.PickedAnswer(), 3);
    EXPECT_TRUE(model.Answers()[3].seriesExcluded);
    EXPECT_STREQ(Label(model.SeriesMark()), "Include se&ries");
    EXPECT_STREQ(Label(model.SessionMark()), "Exclude sess&ion");
    EXPECT_EQ(model.ToggleMark(true), std::optional<std::string>(""));
    model.ListSessions();
    EXPECT_EQ(model.PickedSession(), 1);
    EXPECT_STREQ(Label(model.SessionMark()), "Include sess&ion");

    // Another session picked: the answer picked before is of another series, so
    // none is picked; a mode with no sessions picks none and offers no mark.
    model.PickSession(0);
    EXPECT_EQ(model.PickedAnswer(), -1);
    model.SetMode(Mode::B);
    model.ListSessions();
    EXPECT_TRUE(model.Sessions().empty());
    EXPECT_EQ(model.PickedSession(), -1);
    EXPECT_TRUE(model.Answers().empty());
    EXPECT_FALSE(model.SessionMark().offered);
    EXPECT_FALSE(model.ToggleMark(true));
}

// A lab's history: the window shows everyone, or one participant alone, in its
// charts (series, counts, histogram, last series), its measures and its sessions;
// a participant's series excluded leaves their histogram as it leaves everyone's.
TEST(HistoryModel, OneParticipantOrEveryoneIsShown)
{
    KeepRun(kept::kNow - 3 * kept::kDay, 400);        // the machine's user, training alone
    KeepRun(kept::kNow - 2 * kept::kDay, 300, "10");
    KeepRun(kept::kNow - kept::kDay, 200, "2");
    KeepRun(kept::kNow, 250, "2");
    host::HistoryModel model(WindowRequest{}, kDatabaseName);
    ASSERT_TRUE(model.Pages().Read());
    EXPECT_EQ(model.ParticipantChoices(), (std::vector<std::string>{"everyone", "2", "10"}));

    struct Shown {
        std::size_t series;
        int answers;
        double lastAverage;
        int histogramCount;  // answers in the histogram of all time
        std::size_t sessions;
        int measuredTimes;  // the measures of all time
    };
    auto shown = [&] {
        const ModeSummary& a = *model.Pages().ModeOf(Mode::A);
        int counted = 0;
        for (const auto& [bucket, n] : a.histogramAll)
            counted += n;
        model.ListSessions();
        const auto table = model.Pages().Measures(Mode::A, static_cast<int>(measures::Period::AllTime));
        Problem problem;
        auto log = SqliteHistory::OpenForReading(kDatabaseName, &problem);
        log->OnlyParticipant(model.Pages().ParticipantShown());
        measures::PeriodMeasures period;
        measures::ReadPeriod(*log, Mode::A, measures::Period::AllTime, kept::kNow + kept::kDay, &period);
        return Shown{a.averages.size(), a.answers, a.last ? a.last->average : 0.0, counted,
                     model.Sessions().size(), period.now.times.count};
    };
    auto expect = [&](const char* whom, Shown want) {
        const Shown got = shown();
        EXPECT_EQ(got.series, want.series) << whom;
        EXPECT_EQ(got.answers, want.answers) << whom;
        EXPECT_DOUBLE_EQ(got.lastAverage, want.lastAverage) << whom;
        EXPECT_EQ(got.histogramCount, want.histogramCount) << whom;
        EXPECT_EQ(got.sessions, want.sessions) << whom;
        EXPECT_EQ(got.measuredTimes, want.measuredTimes) << whom;
    };
    // Each series' shown times are its reactions less 6 ms: 250..340 -> 289 on average.
    expect("everyone", {4, 44, 289, 40, 4, 40});
    model.ChooseParticipant(2);
    expect("10", {1, 11, 339, 10, 1, 10});
    model.ChooseParticipant(1);
    expect("2", {2, 22, 289, 20, 2, 20});
    EXPECT_EQ(model.PickedSession(), 0) << "the participant's latest";

    // Their last series left out: as everyone's counts leave it out.
    model.PickSession(0);
    model.PickAnswer(0);
    ASSERT_EQ(model.ToggleMark(false), std::optional<std::string>(""));
    expect("2 without a series", {1, 12, 239, 10, 2, 10});
    EXPECT_EQ(model.Pages().ModeOf(Mode::A)->excludedSeries, 1);
    model.ChooseParticipant(0);
    expect("everyone without it", {3, 34, 239, 30, 4, 30});
    EXPECT_EQ(model.Pages().ModeOf(Mode::A)->excludedSeries, 1);
}

// Opened from a mode's page the window shows that mode; from the index page (a
// program just started, say), the mode played last, whether or not a series of it
// was finished.
TEST(HistoryModel, OpensOnTheModeOfThePageElseTheOnePlayedLast)
{
    const kept::Given red = {Mode::B, "red", Verdict::Reaction, 300};
    const kept::Given counter = {Mode::Pvt, "red", Verdict::Reaction, 280};
    kept::KeepRun(kept::kNow - kept::kDay, {red, red});
    kept::KeepRun(kept::kNow, {counter});
    struct Case {
        const char* page;
        Mode viewMode;
        bool chosen;
        Mode shown;
    } cases[] = {
        {"the index page", Mode::A, false, Mode::Pvt},
        {"mode A's page", Mode::A, true, Mode::A},
        {"mode C's page", Mode::C, true, Mode::C},
    };
    for (const Case& c : cases) {
        WindowRequest request;
        request.mode = c.viewMode;
        request.modeChosen = c.chosen;
        host::HistoryModel model(request, kDatabaseName);
        ASSERT_TRUE(model.Read()) << c.page;
        EXPECT_EQ(model.ModeShown(), c.shown) << c.page;
    }
}

// The PVT's tests stopped before their time are counted apart from the whole ones,
// which alone are charted; an excluded stopped test is counted as excluded only.
TEST(HistoryModel, StoppedTestsAreCountedApart)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    log->BeginSession({0, "X11", "", ""});
    for (const bool stopped : {true, true, false}) {
        Answer a;
        a.utcMillis = kept::kNow;
        a.mode = Mode::Pvt;
        a.colour = "red";
        a.verdict = Verdict::Reaction;
        a.rawMs = 300;
        a.rawUs = 300'000;
        a.shownMs = 300;
        a.test = "PVT-B";
        Series test;
        test.mode = Mode::Pvt;
        test.utcMillis = a.utcMillis;
        test.times = {300};
        test.test = "PVT-B";
        test.stopped = stopped;
        Summarize(test);
        ASSERT_EQ(log->Add(a, &test), Problem::None);
    }
    ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Series, 1, true), Problem::None);
    log.reset();
    host::HistoryModel model(WindowRequest{}, kDatabaseName);
    ASSERT_TRUE(model.Read());
    const ModeSummary& pvt = *model.Pages().ModeOf(Mode::Pvt);
    EXPECT_EQ(pvt.averages.size(), 1u);
    EXPECT_EQ(pvt.stoppedTests, 1);
    EXPECT_EQ(pvt.excludedSeries, 1);
}
