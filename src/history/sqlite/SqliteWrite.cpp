// The store: answers, series and sessions written, one transaction each.
#include "history/sqlite/SqliteHistory.h"

#include "history/Paths.h"
#include "history/sqlite/SqliteShared.h"
#include "platform/File.h"

#include <sqlite3.h>

#include <filesystem>

namespace history {

using namespace store;

Problem SqliteHistory::Add(const Answer& answer, const Series* series)
{
    return Keep(&answer, series, answer.utcMillis, answer.utcOffsetMinutes);
}

Problem SqliteHistory::AddSeries(const Series& series)
{
    return Keep(nullptr, &series, series.utcMillis, series.utcOffsetMinutes);
}

Problem SqliteHistory::Keep(const Answer* answer, const Series* series, std::int64_t utcMillis, int utcOffsetMinutes)
{
    if (m_stopped != Problem::None)
        return Problem::None;  // told once already
    if (!m_ready) {  // held by another program when it was opened
        Problem problem = CheckPages();
        if (problem == Problem::None)
            problem = Migrate();
        if (problem != Problem::None)
            return Fail(problem);
        m_ready = true;
    }
    if (int code = Exec(m_db, "BEGIN IMMEDIATE"); code != SQLITE_OK)
        return Fail(code);
    // The session is kept with its first answer, in the same transaction: a run
    // that answers nothing leaves none.
    std::int64_t session = m_session ? m_session->id : 0;
    if (m_session && session == 0) {
        Statement insert(m_db, "INSERT INTO session (utc_ms, utc_offset_min, desktop, compositor) VALUES (?,?,?,?)");
        if (insert.Prepared() != SQLITE_OK)
            return Fail(insert.Prepared());
        insert.Bind(1, utcMillis);
        insert.Bind(2, std::int64_t{utcOffsetMinutes});
        insert.Bind(3, m_session->desktop);
        insert.Bind(4, m_session->compositor);
        if (int code = insert.Step(); code != SQLITE_DONE)
            return Fail(code);
        session = sqlite3_last_insert_rowid(m_db);
    }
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
        insert.BindOrNull(6, answer->shownMs);
        insert.BindOrNull(7, answer->rawMs);
        insert.Bind(8, std::int64_t{answer->waitMs});
        insert.Bind(9, std::string(1, answer->language));
        insert.Bind(10, answer->displayTime);
        insert.Bind(11, answer->stampSource);
        if (answer->rawUs >= 0) {
            insert.Bind(12, answer->rawUs);
            insert.Bind(13, std::int64_t{answer->resolutionUs});
        } else {
            sqlite3_bind_null(*insert, 12);
            sqlite3_bind_null(*insert, 13);
        }
        insert.BindOrNull(14, answer->refreshUs > 0 ? answer->refreshUs : -1);
        insert.Bind(15, answer->presentationFlags);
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
        link.Bind(1, std::int64_t{sqlite3_last_insert_rowid(m_db)});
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
    if (m_session)
        m_session->id = session;
    return Problem::None;
}

void SqliteHistory::BeginSession(const Session& session)
{
    m_session = session;
    m_session->id = 0;  // kept with its first answer
}

}  // namespace history
