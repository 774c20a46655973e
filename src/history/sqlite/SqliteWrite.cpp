// The store: answers, series and sessions written, one transaction each.
#include "history/sqlite/SqliteHistory.h"

#include "history/Paths.h"
#include "history/sqlite/SqliteShared.h"
#include "platform/File.h"

#include <sqlite3.h>

#include <filesystem>

namespace history {

using namespace store;

// Keeps an answer and, when it completes one, its series in a single transaction, so neither is
// stored without the other. A session not kept yet takes the answer's time as its own.
Problem SqliteHistory::Add(const Answer& answer, const Series* series)
{
    return Keep(&answer, series, answer.utcMillis, answer.utcOffsetMinutes);
}

Problem SqliteHistory::AddSeries(const Series& series)
{
    return Keep(nullptr, &series, series.utcMillis, series.utcOffsetMinutes);
}

// Opens the transaction the writers work in. False with Problem::None means that the store had
// stopped before: the callers return that None and the write is dropped without a second report.
// After true, the caller has to reach COMMIT or go through Fail.
bool SqliteHistory::Begin(Problem* problem)
{
    *problem = Problem::None;
    if (m_stopped != Problem::None)
        return false;  // told once already
    if (!m_ready) {  // held by another program when it was opened
        // The pages are checked before the migration, so a file with a problem is not changed.
        // m_ready is set only after both succeed; until then the next write tries again.
        Problem found = CheckPages();
        if (found == Problem::None)
            found = Migrate();
        if (found != Problem::None) {
            *problem = Fail(found);
            return false;
        }
        m_ready = true;
    }
    // IMMEDIATE takes the write lock now. A database held by another program thus fails here,
    // before anything is inserted, and not halfway through.
    if (int code = Exec(m_db, "BEGIN IMMEDIATE"); code != SQLITE_OK) {
        *problem = Fail(code);
        return false;
    }
    return true;
}

// Gives the id of the current session, inserting its row the first time; 0 means there is no
// session. It must run inside the caller's transaction. It leaves m_session->id alone: the callers
// set it after COMMIT, so a failed transaction does not leave the id of a row that was never kept.
Problem SqliteHistory::KeepSession(std::int64_t utcMillis, int utcOffsetMinutes, std::int64_t* id)
{
    *id = m_session ? m_session->id : 0;
    if (!m_session || *id != 0)
        return Problem::None;
    // SQLite draws the identity itself: 16 random bytes as 32 lowercase hex digits.
    Statement insert(m_db,
                     "INSERT INTO session (utc_ms, utc_offset_min, desktop, compositor, participant, label, protocol, "
                     "participant_group, ended_early, identity) VALUES (?,?,?,?,?,?,?,?,?,lower(hex(randomblob(16))))");
    if (insert.Prepared() != SQLITE_OK)
        return Fail(insert.Prepared());
    insert.Bind(1, utcMillis);
    insert.Bind(2, std::int64_t{utcOffsetMinutes});
    insert.Bind(3, m_session->desktop);
    insert.Bind(4, m_session->compositor);
    // These go to parameters 5, 6 and 7 in this order. An empty text is stored as NULL, so an
    // unnamed participant matches no label.
    const std::string* texts[] = {&m_session->participant, &m_session->label, &m_session->protocol};
    for (int i = 0; i < 3; ++i) {
        if (texts[i]->empty())
            sqlite3_bind_null(*insert, 5 + i);
        else
            insert.Bind(5 + i, *texts[i]);
    }
    // A group of 0 or less means none and is stored as NULL; ReadSessions gives it back as 0.
    insert.BindOrNull(8, m_session->group > 0 ? m_session->group : -1);
    // A protocol's session counts as ended early until it ends as planned: one cut
    // short by a kill, a crash or a power cut says so.
    insert.Bind(9, std::int64_t{!m_session->protocol.empty()});
    if (int code = insert.Step(); code != SQLITE_DONE)
        return Fail(code);
    *id = sqlite3_last_insert_rowid(m_db);
    {
        // The identity was made inside the INSERT, so it has to be read back for the session in
        // memory to carry it.
        Statement identity(m_db, "SELECT identity FROM session WHERE id = ?");
        if (identity.Prepared() != SQLITE_OK)
            return Fail(identity.Prepared());
        identity.Bind(1, *id);
        if (int code = identity.Step(); code != SQLITE_ROW)
            return Fail(code);
        m_session->identity = identity.Text(0);
    }
    // ReadSessions orders by rowid within a session, so the order of this loop is the order the
    // values are read in.
    for (const ParticipantValue& value : m_session->values) {
        Statement keep(m_db, "INSERT OR REPLACE INTO participant_value (session, name, value, description) "
                             "VALUES (?,?,?,?)");
        if (keep.Prepared() != SQLITE_OK)
            return Fail(keep.Prepared());
        keep.Bind(1, *id);
        keep.Bind(2, value.name);
        keep.Bind(3, value.value);
        keep.Bind(4, value.description);
        if (int code = keep.Step(); code != SQLITE_DONE)
            return Fail(code);
    }
    return Problem::None;
}

// Writes in a fixed order: the session, whose id the other rows need, then the answer, then the
// series, which claims the answers before it. Either pointer may be null.
Problem SqliteHistory::Keep(const Answer* answer, const Series* series, std::int64_t utcMillis, int utcOffsetMinutes)
{
    if (Problem problem; !Begin(&problem))
        return problem;
    // The session is kept with its first answer, in the same transaction: a run
    // that answers nothing leaves none.
    std::int64_t session = 0;
    if (Problem problem = KeepSession(utcMillis, utcOffsetMinutes, &session); problem != Problem::None)
        return problem;
    if (answer) {
        Statement insert(m_db,
                         "INSERT INTO answer (utc_ms, utc_offset_min, mode, colour, verdict, shown_ms, raw_ms, "
                         "wait_ms, language, display_time, stamp_source, raw_us, stamp_resolution_us, "
                         "refresh_us, presentation_flags, session, test, practice) "
                         "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        if (insert.Prepared() != SQLITE_OK)
            return Fail(insert.Prepared());
        insert.Bind(1, answer->utcMillis);
        insert.Bind(2, std::int64_t{answer->utcOffsetMinutes});
        insert.Bind(3, NameOf(answer->mode));
        if (answer->colour.empty())
            sqlite3_bind_null(*insert, 4);
        else
            insert.Bind(4, answer->colour);
        insert.Bind(5, std::string(VerdictName(answer->verdict)));
        // A time below 0 means there was none and is stored as NULL; 0 is kept as a real value.
        insert.BindOrNull(6, answer->shownMs);
        insert.BindOrNull(7, answer->rawMs);
        insert.Bind(8, std::int64_t{answer->waitMs});
        insert.Bind(9, std::string(1, answer->language));
        insert.Bind(10, answer->displayTime);
        insert.Bind(11, answer->stampSource);
        // The resolution describes the microseconds, so both are stored or neither. ReadAnswers
        // takes a NULL here as a sign to fall back on whole milliseconds.
        if (answer->rawUs >= 0) {
            insert.Bind(12, answer->rawUs);
            insert.Bind(13, std::int64_t{answer->resolutionUs});
        } else {
            sqlite3_bind_null(*insert, 12);
            sqlite3_bind_null(*insert, 13);
        }
        // A refresh time of 0 means unknown and is stored as NULL.
        insert.BindOrNull(14, answer->refreshUs > 0 ? answer->refreshUs : -1);
        insert.Bind(15, answer->presentationFlags);
        // Without a session the column is NULL, not 0: the reads look for such answers with IS
        // NULL.
        if (session > 0)
            insert.Bind(16, session);
        else
            sqlite3_bind_null(*insert, 16);
        if (answer->test.empty())
            sqlite3_bind_null(*insert, 17);
        else
            insert.Bind(17, answer->test);
        insert.Bind(18, std::int64_t{answer->practice});
        if (int code = insert.Step(); code != SQLITE_DONE)
            return Fail(code);
    }
    // Comes after the answer's insert so that the link below also catches the answer that
    // completed the series. Inserted later, that answer would fall to the next series.
    if (series) {
        Statement insert(m_db,
                         "INSERT INTO series (utc_ms, utc_offset_min, mode, times, average, median, sd, best, "
                         "session_record, total_record, session, test, stopped) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
        if (insert.Prepared() != SQLITE_OK)
            return Fail(insert.Prepared());
        insert.Bind(1, series->utcMillis);
        insert.Bind(2, std::int64_t{series->utcOffsetMinutes});
        insert.Bind(3, NameOf(series->mode));
        insert.Bind(4, TimesText(series->times));
        insert.Bind(5, series->average);
        insert.Bind(6, series->median);
        insert.Bind(7, series->sd);
        insert.Bind(8, std::int64_t{series->best});
        insert.Bind(9, std::int64_t{series->sessionRecord});
        insert.Bind(10, std::int64_t{series->totalRecord});
        if (session > 0)
            insert.Bind(11, session);
        else
            sqlite3_bind_null(*insert, 11);
        if (series->test.empty())
            sqlite3_bind_null(*insert, 12);
        else
            insert.Bind(12, series->test);
        insert.Bind(13, std::int64_t{series->stopped});
        if (int code = insert.Step(); code != SQLITE_DONE)
            return Fail(code);
        // Its answers: those of its mode and session since the series before it.
        Statement link(m_db, "UPDATE answer SET series = ? WHERE session IS ? AND mode = ? AND series IS NULL");
        if (link.Prepared() != SQLITE_OK)
            return Fail(link.Prepared());
        // The last inserted row is the series itself. Say answers 1 to 5 have no series yet: they
        // get this id, and when the next series comes only 6 to 10 are still NULL and go to that
        // one.
        link.Bind(1, std::int64_t{sqlite3_last_insert_rowid(m_db)});
        // The UPDATE compares with IS because = is never true for NULL; answers without a session
        // would otherwise stay without their series.
        if (session > 0)
            link.Bind(2, session);
        else
            sqlite3_bind_null(*link, 2);
        link.Bind(3, NameOf(series->mode));
        if (int code = link.Step(); code != SQLITE_DONE)
            return Fail(code);
    }
    if (int code = Exec(m_db, "COMMIT"); code != SQLITE_OK)
        return Fail(code);
    // Only now is the row sure to exist. From here on KeepSession finds the id and inserts no
    // second session.
    if (m_session)
        m_session->id = session;
    return Problem::None;
}

// Touches no database. An id that came with the session is dropped, or KeepSession would take it
// as kept already and write no row for it.
void SqliteHistory::BeginSession(const Session& session)
{
    m_session = session;
    m_session->id = 0;  // kept with its first answer
}

// A rating can be the first thing a session keeps: like an answer, it brings the session's row
// with it in the same transaction.
Problem SqliteHistory::AddRating(const Rating& rating)
{
    if (Problem problem; !Begin(&problem))
        return problem;
    std::int64_t session = 0;
    if (Problem problem = KeepSession(rating.utcMillis, rating.utcOffsetMinutes, &session); problem != Problem::None)
        return problem;
    Statement insert(m_db, "INSERT INTO rating (session, utc_ms, utc_offset_min, name, scale, value, rt_ms) "
                           "VALUES (?,?,?,?,?,?,?)");
    if (insert.Prepared() != SQLITE_OK)
        return Fail(insert.Prepared());
    if (session > 0)
        insert.Bind(1, session);
    else
        sqlite3_bind_null(*insert, 1);  // refused: a rating belongs to a session
    insert.Bind(2, rating.utcMillis);
    insert.Bind(3, std::int64_t{rating.utcOffsetMinutes});
    insert.Bind(4, rating.name);
    insert.Bind(5, rating.scale);
    insert.Bind(6, std::int64_t{rating.value});
    // A response time below 0 means none was taken.
    insert.BindOrNull(7, rating.rtMs);
    if (int code = insert.Step(); code != SQLITE_DONE)
        return Fail(code);
    if (int code = Exec(m_db, "COMMIT"); code != SQLITE_OK)
        return Fail(code);
    m_session->id = session;
    return Problem::None;
}

// Two cases return at once: a session not kept that has no participant, and a kept one without a
// protocol that ended as planned, whose ended_early is 0 already. A participant's session without
// answers does go on and is kept here, so the run leaves a trace.
Problem SqliteHistory::EndSession(bool endedEarly, std::int64_t utcMillis, int utcOffsetMinutes)
{
    // A run of a person training alone that answered nothing leaves nothing, and a
    // session kept already need only be marked: ended early, or a protocol's played
    // to its end (kept as ended early until then).
    if (!m_session || (m_session->id == 0 && m_session->participant.empty()) ||
        (m_session->id != 0 && !endedEarly && m_session->protocol.empty()))
        return Problem::None;
    if (Problem problem; !Begin(&problem))
        return problem;
    std::int64_t session = 0;
    // Inserts the row if the session has none yet, otherwise just gives its id.
    if (Problem problem = KeepSession(utcMillis, utcOffsetMinutes, &session);
        problem != Problem::None)
        return problem;
    // Needed for a row inserted a moment ago too: KeepSession sets ended_early from the protocol
    // alone and does not know how the run ended.
    Statement mark(m_db, "UPDATE session SET ended_early = ? WHERE id = ?");
    if (mark.Prepared() != SQLITE_OK)
        return Fail(mark.Prepared());
    mark.Bind(1, std::int64_t{endedEarly});
    mark.Bind(2, session);
    if (int code = mark.Step(); code != SQLITE_DONE)
        return Fail(code);
    if (int code = Exec(m_db, "COMMIT"); code != SQLITE_OK)
        return Fail(code);
    m_session->id = session;
    return Problem::None;
}

}  // namespace history
