// The store read: the History window's summary, the answers, the sessions.
#include "history/sqlite/SqliteHistory.h"

#include "history/Paths.h"
#include "history/sqlite/SqliteShared.h"
#include "platform/File.h"

#include <sqlite3.h>

#include <filesystem>

namespace history {

using namespace store;

namespace {

// The LL makes the arithmetic 64-bit: a day is 86,400,000 ms, but the thirty days below come to
// 2,592,000,000, more than a 32-bit int holds. The same day length is written out in
// kParticipantCounts, so the day numbers of both agree.
constexpr std::int64_t kDayMillis = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kRecentMillis = 30 * kDayMillis;
// The parameter a participant's label is bound to: plain ones come before it.
constexpr int kParticipantParameter = 9;
// The counts the histograms are drawn from, as answer_count holds them, of one
// participant's answers.
constexpr const char* kParticipantCounts =
    "SELECT a.mode AS mode, a.verdict AS verdict, a.utc_ms / 86400000 AS day, coalesce(a.shown_ms / 10, -1) AS bucket, "
    "1 AS n FROM answer a JOIN session s ON s.id = a.session LEFT JOIN series r ON r.id = a.series "
    "WHERE s.excluded = 0 AND coalesce(r.excluded, 0) = 0 AND s.participant = ?9";

}  // namespace

// Gives a clause to append to an existing WHERE, or nothing when no participant is chosen. Its
// number is fixed, so it can stand anywhere in the SQL, even twice, and is bound once. A row
// without a session drops out, as NULL IN (...) is not true. The column name goes into the SQL as
// it is and must be a literal of the code; the label itself is bound.
std::string SqliteHistory::OfParticipant(const char* sessionColumn) const
{
    if (m_participant.empty())
        return {};
    return std::string(" AND ") + sessionColumn + " IN (SELECT id FROM session WHERE participant = ?9)";
}

// Goes with OfParticipant and kParticipantCounts: it tests the same m_participant, so the label is
// bound just when the SQL has a place for it. Call it after preparing and before the first Step,
// or the parameter stays NULL and no row matches.
void SqliteHistory::BindParticipant(Statement& q) const
{
    if (!m_participant.empty())
        q.Bind(kParticipantParameter, m_participant);
}

// Runs a set of separate queries for each mode and gathers them in its ModeSummary. The first
// query that fails ends the whole read with false, and the summary is then only partly filled: use
// it only after true.
bool SqliteHistory::ReadSummary(std::int64_t nowMillis, Summary* summary)
{
    *summary = {};
    for (const Mode m : kModes) {
        ModeSummary& mode = summary->modes[IndexOf(m)];
        const bool pvt = m == Mode::Pvt;
        const std::string letter = NameOf(m);
        // A PVT is charted by its median; one stopped before its time is not a whole test.
        const std::string counts =
            std::string(kSeriesCounts) + (pvt ? " AND series.stopped = 0" : "") + OfParticipant("series.session");
        {
            // A test's lapses: its slow responses and its timeouts, out of its practice minute.
            const std::string sql =
                std::string("SELECT utc_ms, ") +
                (pvt ? "median, (SELECT count(*) FROM answer a WHERE a.series = series.id AND "
                       "a.verdict IN ('lapse', 'timeout') AND a.practice = 0)"
                     : "average, 0") +
                " FROM series WHERE mode = ? AND " + counts + " ORDER BY utc_ms, id";
            // The mode's plain ? takes number 1 because it comes before the ?9 in the counts.
            // SQLite numbers a plain ? one above the highest so far, so one placed after ?9 would
            // become 10 and miss its Bind.
            Statement q(m_db, sql.c_str());
            if (q.Prepared() != SQLITE_OK)
                return false;
            q.Bind(1, letter);
            BindParticipant(q);
            int code;
            while ((code = q.Step()) == SQLITE_ROW) {
                // For a PVT this column is the median, though the list is named averages. Lapses
                // are pushed in the same turn, so for a PVT the two lists keep the same length and
                // order.
                mode.averages.push_back({q.Int(0), q.Real(1)});
                if (pvt)
                    mode.lapses.push_back(static_cast<int>(q.Int(2)));
            }
            if (code != SQLITE_DONE)
                return false;
        }
        {
            // The series left out by a mark, and the tests stopped before their time
            // that would count (the PVT's only).
            const std::string sql = std::string("SELECT coalesce(sum(NOT (") + kSeriesCounts + ")), 0), coalesce(sum((" +
                                    kSeriesCounts + ") AND series.stopped = 1), 0) FROM series WHERE mode = ?" +
                                    OfParticipant("series.session");
            // Each condition is 1 or 0 for a row, so summing it counts rows: of five series with
            // one marked and another stopped, the sums are 1 and 1. A series both marked and
            // stopped is in the first only. A sum over no rows is NULL, which coalesce turns into
            // 0.
            Statement q(m_db, sql.c_str());
            if (q.Prepared() != SQLITE_OK)
                return false;
            q.Bind(1, letter);
            BindParticipant(q);
            // An aggregate without GROUP BY gives one row even from an empty table, so anything
            // but a row is an error here, not an empty history.
            if (q.Step() != SQLITE_ROW)
                return false;
            mode.excludedSeries = static_cast<int>(q.Int(0));
            mode.stoppedTests = static_cast<int>(q.Int(1));
        }
        {
            // The last 30 days by whole UTC days: the day the 30 days began in counts.
            // One participant's are counted from their answers.
            Statement q(m_db, m_participant.empty()
                                  ? "SELECT bucket, sum(n), sum(CASE WHEN day >= ? THEN n ELSE 0 END) FROM answer_count "
                                    "WHERE mode = ? AND verdict IN ('reaction', 'lapse') GROUP BY bucket"
                                  : (std::string("SELECT bucket, sum(n), sum(CASE WHEN day >= ?1 THEN n ELSE 0 END) FROM (") +
                                     kParticipantCounts + ") WHERE mode = ?2 AND verdict IN ('reaction', 'lapse') "
                                                          "GROUP BY bucket").c_str());
            // The SQL built for one participant is a temporary that lives until the constructor
            // has returned; SQLite has compiled it by then and needs the text no more. That
            // variant numbers its parameters because ?9 stands between the day and the mode.
            if (q.Prepared() != SQLITE_OK)
                return false;
            // Divides after subtracting, which rounds down to a whole day. At 5 hours into day
            // 100, thirty days back is 5 hours into day 70, so the bound is 70 and the whole of
            // day 70 counts.
            q.Bind(1, (nowMillis - kRecentMillis) / kDayMillis);
            q.Bind(2, letter);
            BindParticipant(q);
            int code;
            while ((code = q.Step()) == SQLITE_ROW) {
                // The query gives the bucket's number; the map is keyed by the time the bucket
                // starts at.
                const int bucket = static_cast<int>(q.Int(0)) * kBucketMs;
                mode.histogramAll[bucket] = static_cast<int>(q.Int(1));
                // Buckets without recent answers get no entry. A PVT is left out because its
                // recent histogram is filled further down from its last test, and both together
                // would mix two distributions.
                if (const auto recent = q.Int(2); recent > 0 && !pvt)
                    mode.histogramRecent[bucket] = static_cast<int>(recent);
            }
            if (code != SQLITE_DONE)
                return false;
        }
        {
            Statement q(m_db, m_participant.empty()
                                  ? "SELECT coalesce(sum(n), 0) FROM answer_count WHERE mode = ?"
                                  : (std::string("SELECT coalesce(sum(n), 0) FROM (") + kParticipantCounts +
                                     ") WHERE mode = ?1").c_str());
            // A failed prepare needs no test of its own here: stepping the null statement gives an
            // error code, which is not SQLITE_ROW, so the read still ends with false.
            q.Bind(1, letter);
            BindParticipant(q);
            if (q.Step() != SQLITE_ROW)
                return false;
            mode.answers = static_cast<int>(q.Int(0));
        }
        {
            const std::string sql =
                std::string("SELECT coalesce(max(utc_ms), 0) FROM answer WHERE mode = ?") + OfParticipant("answer.session");
            Statement q(m_db, sql.c_str());
            q.Bind(1, letter);
            BindParticipant(q);
            if (q.Step() != SQLITE_ROW)
                return false;
            // The newest answer of the mode, with those of excluded sessions and series among
            // them, since this query has no test for the marks. 0 means there is none.
            mode.latestUtcMillis = q.Int(0);
        }
        {
            const std::string sql = std::string("SELECT utc_ms, utc_offset_min, times, average, median, sd, best, "
                                                "session_record, total_record, coalesce(test, '') FROM series "
                                                "WHERE mode = ? AND ") +
                                    counts + " ORDER BY utc_ms DESC, id DESC LIMIT 1";
            // Uses the same conditions as the chart's query and the reverse of its order, so this
            // series is the chart's last point. Of two series with the same time, the higher id
            // wins in both.
            Statement q(m_db, sql.c_str());
            q.Bind(1, letter);
            BindParticipant(q);
            const int code = q.Step();
            // Three outcomes: a row fills mode.last, SQLITE_DONE means no series counts yet and
            // leaves it empty, and any other code is a failure.
            if (code == SQLITE_ROW) {
                Series s;
                s.utcMillis = q.Int(0);
                s.utcOffsetMinutes = static_cast<int>(q.Int(1));
                s.mode = m;
                s.times = ParseTimes(q.Text(2));
                s.test = q.Text(9);
                s.average = q.Real(3);
                s.median = q.Real(4);
                s.sd = q.Real(5);
                s.best = static_cast<int>(q.Int(6));
                s.sessionRecord = q.Int(7) != 0;
                s.totalRecord = q.Int(8) != 0;
                mode.last = s;
                // Dividing and multiplying again rounds a time down to its bucket's start, giving
                // the keys histogramAll uses. With buckets of 10 ms, 237 becomes 230.
                if (pvt)  // beside all of them: the last test's distribution
                    for (const int t : s.times)
                        ++mode.histogramRecent[t / kBucketMs * kBucketMs];
            } else if (code != SQLITE_DONE) {
                return false;
            }
        }
        if (!ReadTiming(letter, &mode.timing))
            return false;
    }
    return true;
}

// How the times of the latest session with answers in the mode were taken. Sessions
// are numbered as they come: the latest is found from the end of their index,
// without reading the answers kept before sessions were.
bool SqliteHistory::ReadTiming(const std::string& mode, std::optional<TimingTally>* timing)
{
    // Cleared first, so true with an empty timing means that there was nothing to tell: no answer
    // with a session, or none that the tally counts as timed. False is kept for failed reads.
    timing->reset();
    Session session;
    {
        const std::string sql = "SELECT s.id, s.desktop, s.compositor FROM session s WHERE s.id = "
                                "(SELECT session FROM answer INDEXED BY answer_by_session WHERE session IS NOT NULL AND "
                                "mode = ?" + OfParticipant("session") + " ORDER BY session DESC LIMIT 1)";
        // INDEXED BY makes the prepare fail if answer_by_session is absent, instead of quietly
        // scanning the whole table.
        Statement q(m_db, sql.c_str());
        if (q.Prepared() != SQLITE_OK)
            return false;
        q.Bind(1, mode);
        BindParticipant(q);
        const int code = q.Step();
        if (code == SQLITE_DONE)
            return true;  // none kept with a session
        if (code != SQLITE_ROW)
            return false;
        session = {q.Int(0), q.Text(1), q.Text(2)};
    }
    // Answers alike in timing and verdict are read as one row with their count, so a long session
    // costs only a few rows. ORDER BY 7 puts the groups in the order they first appeared. SQLite
    // takes the bare utc_offset_min from the row that holds the min, so the time and its offset
    // belong to the same answer.
    Statement q(m_db,
                "SELECT display_time, coalesce(presentation_flags, ''), stamp_source, stamp_resolution_us, "
                "coalesce(refresh_us, 0), verdict, min(utc_ms), utc_offset_min, count(*) FROM answer "
                "WHERE session = ? AND mode = ? AND raw_ms IS NOT NULL "
                "GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 7");
    if (q.Prepared() != SQLITE_OK)
        return false;
    q.Bind(1, session.id);
    q.Bind(2, mode);
    TimingTally tally;
    tally.session = session;
    int code;
    while ((code = q.Step()) == SQLITE_ROW) {
        Answer a;
        a.displayTime = q.Text(0);
        a.presentationFlags = q.Text(1);
        a.stampSource = q.Text(2);
        // The raw time itself is not read, only that there is one: the query leaves out rows
        // without it, and 0 stands for present where -1 would mean none.
        a.rawMs = 0;
        // Keep writes the resolution and the microseconds together or leaves both NULL, so a NULL
        // resolution tells that the answer has whole milliseconds only. Its resolution is then
        // 1000 microseconds.
        a.rawUs = sqlite3_column_type(*q, 3) == SQLITE_NULL ? -1 : 0;
        a.resolutionUs = q.IntOr(3, 1000);
        a.refreshUs = q.IntOr(4, 0);
        // A verdict that cannot be parsed fails the read rather than leaving the group out of the
        // tally.
        if (!ParseVerdict(q.Text(5), &a.verdict))
            return false;
        a.utcMillis = q.Int(6);
        a.utcOffsetMinutes = q.IntOr(7, 0);
        // Adds the group's example answer once, with the number of answers it stands for.
        tally.Add(a, q.IntOr(8, 0));
    }
    if (code != SQLITE_DONE)
        return false;
    if (tally.timed > 0)
        *timing = tally;
    return true;
}

bool SqliteHistory::ForEachAnswer(const std::function<bool(const StoredAnswer&)>& each)
{
    return ReadAnswers({}, each);
}

// Builds the SQL from the filters that are set and hands the rows over one at a time, so the whole
// history need not be held in memory. The parameters are numbered because a clause left out would
// shift plain ones.
bool SqliteHistory::ReadAnswers(const AnswerQuery& query, const std::function<bool(const StoredAnswer&)>& each)
{
    std::string sql =
        "SELECT a.id, a.utc_ms, a.utc_offset_min, a.mode, a.colour, a.verdict, a.shown_ms, a.raw_ms, "
        "a.wait_ms, a.language, a.display_time, a.stamp_source, a.raw_us, a.stamp_resolution_us, "
        "a.refresh_us, a.presentation_flags, s.id, s.desktop, s.compositor, a.series, "
        "coalesce(s.excluded, 0) OR coalesce(r.excluded, 0), coalesce(r.excluded, 0), a.test, a.practice, coalesce(r.stopped, 0), "
        "s.participant, s.label, s.protocol, s.participant_group, s.identity "
        "FROM answer a LEFT JOIN session s ON s.id = a.session LEFT JOIN series r ON r.id = a.series "
        "WHERE 1";
    if (query.mode)
        sql += " AND a.mode = ?1";
    // kNoSession asks for the answers kept without a session, which needs IS NULL as no comparison
    // matches NULL. A session of 0 adds no clause and so takes them all.
    if (query.session == AnswerQuery::kNoSession)
        sql += " AND a.session IS NULL";
    else if (query.session)
        sql += " AND a.session = ?2";
    // The start is included and the end is not: from 1000 to 2000 takes 1000 and 1999 but leaves
    // 2000 to the next range, so ranges laid end to end share no answer.
    if (query.fromMillis != AnswerQuery::kEver)
        sql += " AND a.utc_ms >= ?3";
    if (query.toMillis != AnswerQuery::kNever)
        sql += " AND a.utc_ms < ?4";
    // Both tables are left joined, so an answer without a session or series has NULL marks;
    // coalesce reads these as not excluded and keeps the answer.
    if (!query.excludedToo)
        sql += " AND coalesce(s.excluded, 0) = 0 AND coalesce(r.excluded, 0) = 0";
    sql += OfParticipant("a.session");
    // The session index gives each run's answers together without sorting them.
    sql += query.bySession ? " ORDER BY a.session, a.mode, a.id" : " ORDER BY a.id";
    Statement q(m_db, sql.c_str());
    if (q.Prepared() != SQLITE_OK)
        return false;
    if (query.mode)
        q.Bind(1, NameOf(*query.mode));
    if (query.session > 0)
        q.Bind(2, query.session);
    // Bound even when their clauses were left out. SQLite then either has an unused parameter of
    // that number or returns a range error, which Bind does not pass on.
    q.Bind(3, query.fromMillis);
    q.Bind(4, query.toMillis);
    BindParticipant(q);
    int code;
    while ((code = q.Step()) == SQLITE_ROW) {
        StoredAnswer row;
        row.id = q.Int(0);
        Answer& a = row.answer;
        a.utcMillis = q.Int(1);
        a.utcOffsetMinutes = static_cast<int>(q.Int(2));
        // An unknown mode or verdict ends the read with false, after the rows before it have
        // already been handed to the callback.
        const std::optional<Mode> mode = ModeOfName(q.Text(3));
        if (!mode)
            return false;
        a.mode = *mode;
        a.colour = q.Text(4);
        if (!ParseVerdict(q.Text(5), &a.verdict))
            return false;
        // NULL comes back as -1, the value BindOrNull stores as NULL, so a missing time survives
        // being written and read.
        a.shownMs = q.IntOr(6, -1);
        a.rawMs = q.IntOr(7, -1);
        a.waitMs = static_cast<int>(q.Int(8));
        const std::string language = q.Text(9);
        a.language = language.empty() ? 'E' : language[0];
        a.displayTime = q.Text(10);
        a.stampSource = q.Text(11);
        // Answers kept before the microseconds were: whole milliseconds.
        const bool fine = sqlite3_column_type(*q, 12) != SQLITE_NULL;
        // Without stored microseconds, 250 ms becomes 250,000, and no raw time stays -1. LL keeps
        // the product from overflowing an int.
        a.rawUs = fine ? q.Int(12) : a.rawMs >= 0 ? a.rawMs * 1000LL : -1;
        a.resolutionUs = fine ? static_cast<int>(q.Int(13)) : 1000;
        a.refreshUs = std::max(0, q.IntOr(14, 0));
        a.presentationFlags = q.Text(15);
        // The id is 0 when the answer has no session, for the left join then gives NULL.
        row.session = {q.IntOr(16, 0), q.Text(17), q.Text(18)};
        row.series = q.IntOr(19, 0);
        // Excluded is set by a mark on either the session or the series; seriesExcluded tells that
        // the series has one itself.
        row.excluded = q.Int(20) != 0;
        row.seriesExcluded = q.Int(21) != 0;
        a.test = q.Text(22);
        a.practice = q.Int(23) != 0;
        row.seriesStopped = q.Int(24) != 0;
        row.session.participant = q.Text(25);
        row.session.label = q.Text(26);
        row.session.protocol = q.Text(27);
        row.session.group = q.IntOr(28, 0);
        row.session.identity = q.Text(29);
        // The callback returns false to stop early. That is a success, unlike a failed Step.
        if (!each(row))
            return true;
    }
    return code == SQLITE_DONE;
}

// Reads the sessions first, then joins the participants' values to them in a single pass over both
// lists. That pass works only because both queries are ordered by session id.
bool SqliteHistory::ReadSessions(std::vector<KeptSession>* sessions)
{
    sessions->clear();
    const std::string sql = "SELECT id, utc_ms, utc_offset_min, desktop, compositor, excluded, participant, label, "
                            "protocol, participant_group, ended_early, identity FROM session WHERE 1" +
                            OfParticipant("id") + " ORDER BY id";
    Statement q(m_db, sql.c_str());
    if (q.Prepared() != SQLITE_OK)
        return false;
    BindParticipant(q);
    int code;
    while ((code = q.Step()) == SQLITE_ROW) {
        KeptSession s;
        s.session = {q.Int(0), q.Text(3), q.Text(4), q.Text(6), q.Text(7), q.Text(8), q.IntOr(9, 0)};
        s.utcMillis = q.Int(1);
        s.utcOffsetMinutes = static_cast<int>(q.Int(2));
        s.excluded = q.Int(5) != 0;
        s.endedEarly = q.Int(10) != 0;
        s.session.identity = q.Text(11);
        sessions->push_back(std::move(s));
    }
    if (code != SQLITE_DONE)
        return false;
    // What the protocols asked of their participants, each with its session.
    Statement values(m_db, "SELECT session, name, value, description FROM participant_value ORDER BY session, rowid");
    if (values.Prepared() != SQLITE_OK)
        return false;
    // The values are not filtered by participant, so some may belong to sessions not in the list.
    // With sessions 2 and 5 and a value of session 3, the position moves on to 5, finds no match
    // and skips the value; a value of 5 then matches. Only the inner lists grow here, so the
    // iterator stays valid.
    auto at = sessions->begin();
    while ((code = values.Step()) == SQLITE_ROW) {
        const std::int64_t id = values.Int(0);
        while (at != sessions->end() && at->session.id < id)
            ++at;
        if (at != sessions->end() && at->session.id == id)
            at->session.values.push_back({values.Text(1), values.Text(2), values.Text(3)});
    }
    return code == SQLITE_DONE;
}

// Gives the ratings in the order of their ids. A rating without a response time has -1 there, as
// AddRating was given it.
bool SqliteHistory::ReadRatings(std::vector<KeptRating>* ratings)
{
    ratings->clear();
    const std::string sql = "SELECT session, utc_ms, utc_offset_min, name, scale, value, rt_ms FROM rating WHERE 1" +
                            OfParticipant("session") + " ORDER BY id";
    Statement q(m_db, sql.c_str());
    if (q.Prepared() != SQLITE_OK)
        return false;
    BindParticipant(q);
    int code;
    while ((code = q.Step()) == SQLITE_ROW) {
        KeptRating kept;
        kept.session = q.Int(0);
        kept.rating = {q.Int(1), static_cast<int>(q.Int(2)), q.Text(3), q.Text(4), q.IntOr(5, 0), q.IntOr(6, -1)};
        ratings->push_back(std::move(kept));
    }
    return code == SQLITE_DONE;
}

// Gives at most count session ids, newest first, of sessions that have an answer in the mode.
// Excluded sessions are passed over and do not use up the count; a mark on a series alone does not
// matter here. DISTINCT is needed since the join gives a row per answer.
bool SqliteHistory::LatestSessions(Mode mode, int count, std::vector<std::int64_t>* ids)
{
    ids->clear();
    const std::string sql =
        "SELECT DISTINCT a.session FROM answer a INDEXED BY answer_by_session JOIN session s ON s.id = a.session "
        "WHERE a.session IS NOT NULL AND a.mode = ?1 AND s.excluded = 0" +
        OfParticipant("a.session") + " ORDER BY a.session DESC LIMIT ?2";
    Statement q(m_db, sql.c_str());
    if (q.Prepared() != SQLITE_OK)
        return false;
    q.Bind(1, NameOf(mode));
    q.Bind(2, std::int64_t{count});
    BindParticipant(q);
    int code;
    while ((code = q.Step()) == SQLITE_ROW)
        ids->push_back(q.Int(0));
    return code == SQLITE_DONE;
}

}  // namespace history
