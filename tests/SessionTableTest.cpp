// The Sessions page's table, read from a known history: a row per run and mode,
// latest first, and the answers of a session.
#include <gtest/gtest.h>

#include "history/sessions/SessionTable.h"
#include "history/sqlite/SqliteHistory.h"
#include "support/KeptRuns.h"

using namespace history;
using namespace kept;

// A series excluded on its own leaves the session's median and errors; an excluded
// session is marked.
TEST(SessionTable, EachRunAndModeIsARowWithItsMark)
{
    KeepMarkedRuns();
    Problem problem;
    auto log = SqliteHistory::OpenForReading(kDatabaseName, &problem);
    ASSERT_TRUE(log);

    std::vector<sessions::SessionRow> rows;
    ASSERT_TRUE(sessions::ReadSessions(*log, &rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(sessions::Cells(rows[0], 'E'),
              (std::vector<std::string>{"2026-12-10 16:03", "B", "0", "300.0", "1", "2", "session"}));
    EXPECT_EQ(sessions::Cells(rows[1], 'E'),
              (std::vector<std::string>{"2026-12-09 16:03", "A", "2", "245.0", "1", "21", "1 series"}))
        << "the median of the first series alone";
    EXPECT_EQ(sessions::Cells(rows[1], 'T')[6], "1 seriju");

    std::vector<StoredAnswer> answers;
    AnswerQuery second;
    second.session = 2;
    ASSERT_TRUE(log->ReadAnswers(second, [&](const StoredAnswer& a) { return answers.push_back(a), true; }));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(sessions::AnswerCells(answers[0], 'L'),
              (std::vector<std::string>{"16:03:22", "raudonas", "reakcija", "294", "300.000", "—", "sesija"}));
    EXPECT_EQ(sessions::AnswerCells(answers[1], 'E'),
              (std::vector<std::string>{"16:03:25", "green", "mistake", "—", "250.000", "—", "session"}));
}
