// The History window's state, as both shells show it: what stays picked when the
// history is read again, and what the marks' buttons offer and do.
#include <gtest/gtest.h>

#include "history/sqlite/SqliteHistory.h"
#include "host/HistoryModel.h"

using namespace history;

namespace {

// Keeps one run of the program: a series of mode A (ten reactions of ms, ms+10, ...)
// and then a false start, which belongs to no series.
void KeepRun(std::int64_t utc, int ms)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    log->BeginSession({0, "X11", ""});
    Series series;
    series.mode = 'a';
    for (int i = 0; i <= 10; ++i) {
        Answer a;
        a.utcMillis = utc + i * 3000;
        a.mode = 'a';
        a.colour = i < 10 ? "black" : "";
        a.verdict = i < 10 ? Verdict::Reaction : Verdict::FalseStart;
        a.rawMs = i < 10 ? ms + 10 * i : -1;
        a.rawUs = a.rawMs < 0 ? -1 : a.rawMs * 1000LL;
        a.shownMs = a.rawMs;
        if (i < 10) {
            series.times.push_back(a.shownMs);
            series.utcMillis = a.utcMillis;
        }
        if (i == 9)
            Summarize(series);
        ASSERT_EQ(log->Add(a, i == 9 ? &series : nullptr), Problem::None);
    }
}

const char* Label(const host::HistoryModel::Mark& mark)
{
    return mark.label ? mark.label->english : "(none)";
}

}  // namespace

TEST(HistoryModel, WhatIsPickedStaysPickedWhenTheHistoryIsReadAgain)
{
    constexpr std::int64_t kDay = 24LL * 3600 * 1000;
    KeepRun(1'796'911'402'123 - kDay, 300);
    KeepRun(1'796'911'402'123, 250);
    host::HistoryModel model(WindowRequest{}, kDatabaseName);
    ASSERT_TRUE(model.Pages().Read());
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
    model.SetMode(1);
    model.ListSessions();
    EXPECT_TRUE(model.Sessions().empty());
    EXPECT_EQ(model.PickedSession(), -1);
    EXPECT_TRUE(model.Answers().empty());
    EXPECT_FALSE(model.SessionMark().offered);
    EXPECT_FALSE(model.ToggleMark(true));
}
