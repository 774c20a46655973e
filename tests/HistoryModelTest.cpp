// The History window's state, as both shells show it: what stays picked when the
// history is read again, and what the marks' buttons offer and do.
#include <gtest/gtest.h>

#include "history/sqlite/SqliteHistory.h"
#include "host/HistoryModel.h"
#include "support/KeptRuns.h"

using namespace history;

namespace {

// One run of the program: a series of mode A (ten reactions of ms, ms+10, ...), then
// a false start, which belongs to no series.
void KeepRun(std::int64_t utc, int ms)
{
    std::vector<kept::Given> answers;
    for (int i = 0; i < 10; ++i)
        answers.push_back(kept::A(ms + 10 * i));
    answers.push_back(kept::kFalseStart);
    kept::KeepRun(utc, answers, true);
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
