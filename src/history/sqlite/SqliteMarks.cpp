// The store's marks on sessions and series, and the settings kept with it.
#include "history/sqlite/SqliteHistory.h"

#include "history/Paths.h"
#include "history/sqlite/SqliteShared.h"
#include "platform/File.h"

#include <sqlite3.h>

#include <filesystem>

namespace history {

using namespace store;

// Sets or clears the mark and makes answer_count again in one transaction, so that marks and
// counts change together or not at all. A failure is returned without setting m_stopped, so it
// does not stop the log.
Problem SqliteHistory::Exclude(Unit unit, std::int64_t id, bool excluded)
{
    if (m_stopped != Problem::None)
        return m_stopped;
    // Takes the write lock at the start, so a database held elsewhere is refused before anything
    // changes.
    if (int code = Exec(m_db, "BEGIN IMMEDIATE"); code != SQLITE_OK)
        return ProblemOf(code);
    auto fail = [this](int code) {
        Exec(m_db, "ROLLBACK");
        return ProblemOf(code);
    };
    {
        Statement mark(m_db, unit == Unit::Session ? "UPDATE session SET excluded = ? WHERE id = ?"
                                                   : "UPDATE series SET excluded = ? WHERE id = ?");
        if (mark.Prepared() != SQLITE_OK)
            return fail(mark.Prepared());
        mark.Bind(1, std::int64_t{excluded});
        mark.Bind(2, id);
        if (int code = mark.Step(); code != SQLITE_DONE)
            return fail(code);
        // SQLite counts the rows matched, even where the value stays the same: marking an excluded
        // series again gives 1, an unknown id 0.
        if (sqlite3_changes(m_db) == 0) {
            Exec(m_db, "ROLLBACK");
            return Problem::Other;  // no such session or series
        }
    }
    // The counts the histograms are drawn from, made again without the excluded.
    const int code = Exec(m_db,
                          "DELETE FROM answer_count;"
                          "INSERT INTO answer_count SELECT a.mode, a.verdict, a.utc_ms / 86400000, "
                          "  coalesce(a.shown_ms / 10, -1), count(*) FROM answer a "
                          "  LEFT JOIN session s ON s.id = a.session LEFT JOIN series r ON r.id = a.series "
                          "  WHERE coalesce(s.excluded, 0) = 0 AND coalesce(r.excluded, 0) = 0 GROUP BY 1, 2, 3, 4;");
    // Undoes the mark too, not only the emptied counts.
    if (code != SQLITE_OK)
        return fail(code);
    // A COMMIT that fails can leave the transaction open, so it is rolled back as well.
    if (int c = Exec(m_db, "COMMIT"); c != SQLITE_OK)
        return fail(c);
    return Problem::None;
}

// None stands for a failed read as well as for a name never set.
std::optional<std::string> SqliteHistory::Setting(const std::string& name)
{
    Statement q(m_db, "SELECT value FROM setting WHERE name = ?");
    if (q.Prepared() != SQLITE_OK)
        return std::nullopt;
    q.Bind(1, name);
    if (q.Step() != SQLITE_ROW)
        return std::nullopt;
    return q.Text(0);
}

Problem SqliteHistory::SetSetting(const std::string& name, const std::string& value)
{
    // Here excluded is SQL's name for the row that could not be inserted, so an existing name
    // takes the new value.
    Statement q(m_db, "INSERT INTO setting VALUES (?, ?) ON CONFLICT DO UPDATE SET value = excluded.value");
    if (q.Prepared() != SQLITE_OK)
        return ProblemOf(q.Prepared());
    q.Bind(1, name);
    q.Bind(2, value);
    return ProblemOf(q.Step());
}

}  // namespace history
