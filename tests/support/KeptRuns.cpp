/*
 * Writes prepared runs through SqliteHistory for tests to read back. KeepRun turns each Given into
 * an Answer, and KeepMarkedRuns calls it twice, then reopens the history to set exclusion marks;
 * KeepSessions writes several sessions through one open log. A failed ASSERT leaves only the
 * helper it stands in, so the caller carries on.
 */
#include "support/KeptRuns.h"

#include <gtest/gtest.h>

#include "history/sqlite/SqliteHistory.h"

namespace kept {

using namespace history;

void KeepRun(std::int64_t utc, const std::vector<Given>& answers, bool seriesAtTheEnd, const char* participant)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    log->BeginSession({0, "X11", "", participant});
    Series series;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Given& g = answers[i];
        Answer a;
        a.utcMillis = utc + static_cast<std::int64_t>(i) * 3000;
        a.utcOffsetMinutes = 120;
        a.mode = g.mode;
        a.colour = g.colour;
        a.verdict = g.verdict;
        a.rawMs = g.ms;
        a.rawUs = g.ms < 0 ? -1 : g.ms * 1000LL;
        // A reaction is shown 6 ms below its raw time: 200 gives rawUs 200000 and shownMs 194.
        // Other verdicts keep -1.
        a.shownMs = g.verdict == Verdict::Reaction ? g.ms - 6 : -1;
        if (g.verdict == Verdict::Reaction && seriesAtTheEnd) {
            series.mode = g.mode;
            series.times.push_back(a.shownMs);
            series.utcMillis = a.utcMillis;
            Summarize(series);
        }
        // The series is handed over with its tenth reaction and then emptied; left full, a false
        // start right after it would end the same series again.
        const bool ends = seriesAtTheEnd && series.times.size() == 10;
        ASSERT_EQ(log->Add(a, ends ? &series : nullptr), Problem::None);
        if (ends)
            series = {};
    }
}

void KeepMarkedRuns()
{
    std::vector<Given> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(A(200 + 10 * i));
    first.push_back(kFalseStart);
    KeepRun(kNow - kDay, first, true);
    KeepRun(kNow, {{Mode::B, "red", Verdict::Reaction, 300}, {Mode::B, "green", Verdict::Mistake, 250}});
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    // The 2 means the second series, and below the second session, so the history must be empty
    // beforehand.
    ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Series, 2, true), Problem::None);
    ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Session, 2, true), Problem::None);
}

void KeepSessions(const std::string& path, const std::vector<history::Session>& sessions, bool rated)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(path, &problem);
    ASSERT_TRUE(log);
    std::int64_t utc = kNow;
    for (const history::Session& session : sessions) {
        log->BeginSession(session);
        Answer a;
        // Advanced before use, so the first answer falls at kNow + 60000, and its rating 1 ms
        // later.
        a.utcMillis = utc += 60'000;
        a.shownMs = a.rawMs = 250;
        a.rawUs = 250'000;
        ASSERT_EQ(log->Add(a, nullptr), Problem::None);
        if (rated && !session.participant.empty()) {
            ASSERT_EQ(log->AddRating({utc + 1, 0, "kss", "kss", 5, 1500}), Problem::None);
        }
    }
}

}  // namespace kept
