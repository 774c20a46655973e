#include "history/sqlite/SqliteHistory.h"

#include "history/Csv.h"
#include "history/bids/Bids.h"
#include "platform/File.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace history {

namespace {

// How long a write waits for another copy of the program that is writing too. The
// write runs on the window's thread, between an answer and the next square.
constexpr int kBusyWaitMs = 250;
constexpr std::int64_t kDayMillis = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kRecentMillis = 30 * kDayMillis;

// Each step brings the schema from the version before it to its own (schema/N-*.sql,
// put in by the build); a database is taken through every step it has not had, in
// one transaction.
constexpr const char* kMigrations[] = {
#include "SchemaSteps.inc"
};

// A series that counts: neither it nor its session is excluded.
constexpr const char* kSeriesCounts =
    "series.excluded = 0 AND coalesce((SELECT excluded FROM session WHERE id = series.session), 0) = 0";
static_assert(std::size(kMigrations) == kSchemaVersion);

// A prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_code = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int Prepared() const { return m_code; }
    sqlite3_stmt* operator*() const { return m_stmt; }
    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void Bind(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
    void Bind(int i, const std::string& v) { sqlite3_bind_text(m_stmt, i, v.c_str(), -1, SQLITE_TRANSIENT); }
    void BindOrNull(int i, int v)
    {
        if (v < 0)
            sqlite3_bind_null(m_stmt, i);
        else
            sqlite3_bind_int64(m_stmt, i, v);
    }
    int Step() { return sqlite3_step(m_stmt); }
    std::int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    int IntOr(int col, int none) const
    {
        return sqlite3_column_type(m_stmt, col) == SQLITE_NULL ? none : sqlite3_column_int(m_stmt, col);
    }
    double Real(int col) const { return sqlite3_column_double(m_stmt, col); }
    std::string Text(int col) const
    {
        const auto* text = sqlite3_column_text(m_stmt, col);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_code = SQLITE_OK;
};

std::string ModeText(char mode)
{
    return std::string(1, static_cast<char>(mode - 'a' + 'A'));
}

char ModeLetter(const std::string& text)
{
    return text.size() == 1 ? static_cast<char>(text[0] - 'A' + 'a') : '?';
}

std::string TimesText(const std::vector<int>& times)
{
    std::string text;
    for (int t : times)
        text += (text.empty() ? "" : " ") + std::to_string(t);
    return text;
}

std::vector<int> ParseTimes(const std::string& text)
{
    std::vector<int> times;
    std::istringstream in(text);
    for (int t; in >> t;)
        times.push_back(t);
    return times;
}

int Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Paths are UTF-8 in the program, whatever the system's own narrow encoding.
std::filesystem::path Utf8Path(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// A folder in parent that this run made itself: a fresh name (prefix and digits),
// created where nothing stood; empty when none could be made (code says why).
std::filesystem::path MakeFreshFolder(const std::filesystem::path& parent, const std::string& prefix,
                                      std::error_code& code)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto name = parent / Utf8Path(prefix + std::to_string(random() % 1'000'000'000u));
        if (std::filesystem::create_directory(name, code))  // false where anything stood by that name
            return name;
        if (code)
            break;
    }
    return {};
}

sqlite3* OpenDatabase(const std::string& name, int flags, Problem* problem)
{
    // A link is followed as the records files' are: only one the user alone could
    // have made; whoever else may change it could point it anywhere.
    const auto path = File::Follow(name);
    if (!path) {
        *problem = Problem::Link;
        return nullptr;
    }
    if (File::IsNotAFile(*path)) {
        *problem = Problem::NotAFile;
        return nullptr;
    }
    // A file marked read-only is not written, by anyone (an administrator on Windows
    // included): it is opened for reading, and its log then says it is read-only.
    if (File::IsMarkedReadOnly(*path))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path->c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (code != SQLITE_OK) {
        *problem = ProblemOf(code);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, kBusyWaitMs);
    return db;
}

}  // namespace

const char* SchemaStep(int version)
{
    return version >= 1 && version <= kSchemaVersion ? kMigrations[version - 1] : "";
}

Problem ProblemOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW: return Problem::None;
    case SQLITE_BUSY: case SQLITE_LOCKED: return Problem::Locked;
    case SQLITE_READONLY: case SQLITE_CANTOPEN: case SQLITE_PERM: case SQLITE_AUTH: return Problem::ReadOnly;
    case SQLITE_FULL: return Problem::Full;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: return Problem::Corrupt;
    default: return Problem::Other;
    }
}

std::unique_ptr<SqliteHistory> SqliteHistory::OpenForWriting(const std::string& path, Problem* problem,
                                                             const std::function<void(int, int)>& upgrading)
{
    *problem = Problem::None;
    std::error_code error;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path, error));
    sqlite3* db = OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, problem);
    if (!db)
        return nullptr;
    std::unique_ptr<SqliteHistory> log(new SqliteHistory(db));
    // SQLite opens a file it may not write for reading, and says so only here.
    if (sqlite3_db_readonly(db, "main") == 1)
        *problem = Problem::ReadOnly;
    else if (existed)
        *problem = log->CheckPages();
    if (*problem == Problem::None)
        *problem = log->Migrate(upgrading);
    if (*problem == Problem::None)
        return log;
    // Held by another program: it is set up as soon as it is free (see Add).
    if (*problem == Problem::Locked) {
        log->m_ready = false;
        return log;
    }
    // A database this call created and could not set up is not left behind empty.
    log.reset();
    if (!existed && std::filesystem::file_size(path, error) == 0 && !error)
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path + suffix, error);
    return nullptr;
}

// A database whose pages are damaged is left as it is: writing into it could only
// spread the damage. quick_check reads every page but skips the checks of the
// indexes against their tables, which would cost as much again.
Problem SqliteHistory::CheckPages()
{
    Statement check(m_db, "PRAGMA quick_check(1)");
    const int code = check.Prepared() != SQLITE_OK ? check.Prepared() : check.Step();
    if (code != SQLITE_ROW)
        return ProblemOf(code);
    return check.Text(0) == "ok" ? Problem::None : Problem::Corrupt;
}

std::unique_ptr<SqliteHistory> SqliteHistory::OpenForReading(const std::string& path, Problem* problem)
{
    return OpenForReading(path, problem, true);
}

std::unique_ptr<SqliteHistory> SqliteHistory::OpenForReading(const std::string& path, Problem* problem,
                                                            bool mayCopy)
{
    *problem = Problem::None;
    sqlite3* db = OpenDatabase(path, SQLITE_OPEN_READONLY, problem);
    if (!db)
        return nullptr;
    std::unique_ptr<SqliteHistory> log(new SqliteHistory(db));
    int schema = 0;
    {
        Statement version(db, "PRAGMA user_version");
        const int code = version.Prepared() != SQLITE_OK ? version.Prepared() : version.Step();
        if (code != SQLITE_ROW) {
            *problem = ProblemOf(code);
            // Read where it lies, a history in a folder that may not be written cannot
            // have its write-ahead log's index made beside it: its copy can.
            if (mayCopy && *problem == Problem::ReadOnly) {
                log.reset();
                return OpenCopyForReading(path, problem);
            }
            return nullptr;
        }
        schema = static_cast<int>(version.Int(0));
    }
    if (schema > kSchemaVersion) {
        *problem = Problem::Newer;
    } else if (schema == 0) {
        *problem = Problem::Other;  // nothing was ever written to it
    } else if (schema < kSchemaVersion && !mayCopy) {
        *problem = Problem::Other;  // its copy could not be brought up to date
    } else if (schema < kSchemaVersion) {
        // Kept by an earlier version and not opened by this one since (an export from
        // the command line first): read as it is, through a copy brought up to date.
        log.reset();
        return OpenCopyForReading(path, problem);
    }
    return *problem == Problem::None ? std::move(log) : nullptr;
}

std::unique_ptr<SqliteHistory> SqliteHistory::OpenCopyForReading(const std::string& path, Problem* problem)
{
    namespace fs = std::filesystem;
    std::error_code code;
    const auto source = File::Follow(path);
    const fs::path temporary = fs::temp_directory_path(code);
    if (!source || code) {
        *problem = !source ? Problem::Link : Problem::Other;
        return nullptr;
    }
    const fs::path folder = MakeFreshFolder(temporary, "kbr_dorin-history-", code);
    if (folder.empty()) {
        *problem = Problem::Other;
        return nullptr;
    }
    const fs::path copy = folder / "history.db";
    const fs::path from = Utf8Path(*source);
    // The copy is this run's to write, whatever the history's own marks.
    const auto own = fs::perms::owner_read | fs::perms::owner_write;
    fs::copy_file(from, copy, code);
    if (!code)
        fs::permissions(copy, own, code);
    if (!code && fs::exists(fs::path(from) += "-wal")) {  // what was written since its last checkpoint
        fs::copy_file(fs::path(from) += "-wal", fs::path(copy) += "-wal", code);
        if (!code)
            fs::permissions(fs::path(copy) += "-wal", own, code);
    }
    std::unique_ptr<SqliteHistory> log;
    if (code) {
        *problem = Problem::ReadOnly;  // not even its bytes could be read
    } else if (const auto upToDate = OpenForWriting(Utf8Of(copy), problem);
               upToDate && *problem == Problem::None) {
        log = OpenForReading(Utf8Of(copy), problem, false);
    }
    if (!log) {
        fs::remove_all(folder, code);
        return nullptr;
    }
    log->m_copyFolder = Utf8Of(folder);
    return log;
}

SqliteHistory::~SqliteHistory()
{
    sqlite3_close(m_db);
    if (!m_copyFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(Utf8Path(m_copyFolder), ignored);
    }
}

Problem SqliteHistory::Migrate(const std::function<void(int, int)>& upgrading)
{
    // A database of a later version is not touched at all, not even its journal.
    {
        Statement read(m_db, "PRAGMA user_version");
        const int code = read.Prepared() != SQLITE_OK ? read.Prepared() : read.Step();
        if (code != SQLITE_ROW)
            return ProblemOf(code);
        if (read.Int(0) > kSchemaVersion)
            return Problem::Newer;
    }
    // WAL: a write appends to the log and a reader (the History window, another
    // copy of the program) is never in its way. A crash of the program loses
    // nothing committed; NORMAL syncs at checkpoints, not at every answer.
    int code;
    {
        Statement wal(m_db, "PRAGMA journal_mode=WAL");
        code = wal.Prepared() != SQLITE_OK ? wal.Prepared() : wal.Step();
        if (code != SQLITE_ROW)
            return ProblemOf(code);
    }
    if (int c = Exec(m_db, "PRAGMA synchronous=NORMAL"); c != SQLITE_OK)
        return ProblemOf(c);

    if (code = Exec(m_db, "BEGIN IMMEDIATE"); code != SQLITE_OK)
        return ProblemOf(code);
    std::int64_t version = 0;
    {
        Statement read(m_db, "PRAGMA user_version");
        code = read.Prepared() != SQLITE_OK ? read.Prepared() : read.Step();
        if (code != SQLITE_ROW) {
            Exec(m_db, "ROLLBACK");
            return ProblemOf(code);
        }
        version = read.Int(0);
    }
    if (version > kSchemaVersion) {
        Exec(m_db, "ROLLBACK");
        return Problem::Newer;
    }
    if (version > 0 && version < kSchemaVersion && upgrading)
        upgrading(static_cast<int>(version), kSchemaVersion);
    for (auto v = version; v < kSchemaVersion; ++v)
        if (code = Exec(m_db, kMigrations[v]); code != SQLITE_OK) {
            Exec(m_db, "ROLLBACK");
            return ProblemOf(code);
        }
    if (version < kSchemaVersion) {
        const std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        if (code = Exec(m_db, set.c_str()); code != SQLITE_OK) {
            Exec(m_db, "ROLLBACK");
            return ProblemOf(code);
        }
    }
    if (code = Exec(m_db, "COMMIT"); code != SQLITE_OK) {
        Exec(m_db, "ROLLBACK");
        return ProblemOf(code);
    }
    return Problem::None;
}

// A database held by another program is no reason to stop: the answer is not
// kept now, and the next call tries again.
Problem SqliteHistory::Fail(int code)
{
    return Fail(ProblemOf(code));
}

Problem SqliteHistory::Fail(Problem problem)
{
    if (sqlite3_get_autocommit(m_db) == 0)
        Exec(m_db, "ROLLBACK");
    if (problem == Problem::Locked)
        return problem;
    m_stopped = problem == Problem::None ? Problem::Other : problem;
    return m_stopped;
}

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
        insert.Bind(3, ModeText(answer->mode));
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
        insert.Bind(3, ModeText(series->mode));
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
        link.Bind(3, ModeText(series->mode));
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

bool SqliteHistory::ReadSummary(std::int64_t nowMillis, Summary* summary)
{
    *summary = {};
    for (int m = 0; m < kSummaryModes; ++m) {
        ModeSummary& mode = summary->modes[m];
        const char modeLetter = SummaryMode(m);
        const bool pvt = modeLetter == 'p';
        const std::string letter = ModeText(modeLetter);
        // A PVT is charted by its median; one stopped before its time is not a whole test.
        const std::string counts = std::string(kSeriesCounts) + (pvt ? " AND series.stopped = 0" : "");
        {
            // A test's lapses: its slow responses and its timeouts, out of its practice minute.
            const std::string sql =
                std::string("SELECT utc_ms, ") +
                (pvt ? "median, (SELECT count(*) FROM answer a WHERE a.series = series.id AND "
                       "a.verdict IN ('lapse', 'timeout') AND a.practice = 0)"
                     : "average, 0") +
                " FROM series WHERE mode = ? AND " + counts + " ORDER BY utc_ms, id";
            Statement q(m_db, sql.c_str());
            if (q.Prepared() != SQLITE_OK)
                return false;
            q.Bind(1, letter);
            int code;
            while ((code = q.Step()) == SQLITE_ROW) {
                mode.averages.push_back({q.Int(0), q.Real(1)});
                if (pvt)
                    mode.lapses.push_back(static_cast<int>(q.Int(2)));
            }
            if (code != SQLITE_DONE)
                return false;
        }
        {
            const std::string sql = std::string("SELECT count(*) FROM series WHERE mode = ? AND NOT (") + kSeriesCounts + ")";
            Statement q(m_db, sql.c_str());
            if (q.Prepared() != SQLITE_OK)
                return false;
            q.Bind(1, letter);
            if (q.Step() != SQLITE_ROW)
                return false;
            mode.excludedSeries = static_cast<int>(q.Int(0));
        }
        {
            // The last 30 days by whole UTC days: the day the 30 days began in counts.
            Statement q(m_db,
                        "SELECT bucket, sum(n), sum(CASE WHEN day >= ? THEN n ELSE 0 END) FROM answer_count "
                        "WHERE mode = ? AND verdict IN ('reaction', 'lapse') GROUP BY bucket");
            if (q.Prepared() != SQLITE_OK)
                return false;
            q.Bind(1, (nowMillis - kRecentMillis) / kDayMillis);
            q.Bind(2, letter);
            int code;
            while ((code = q.Step()) == SQLITE_ROW) {
                const int bucket = static_cast<int>(q.Int(0)) * kBucketMs;
                mode.histogramAll[bucket] = static_cast<int>(q.Int(1));
                if (const auto recent = q.Int(2); recent > 0 && !pvt)
                    mode.histogramRecent[bucket] = static_cast<int>(recent);
            }
            if (code != SQLITE_DONE)
                return false;
        }
        {
            Statement q(m_db, "SELECT coalesce(sum(n), 0) FROM answer_count WHERE mode = ?");
            q.Bind(1, letter);
            if (q.Step() != SQLITE_ROW)
                return false;
            mode.answers = static_cast<int>(q.Int(0));
        }
        {
            const std::string sql = std::string("SELECT utc_ms, utc_offset_min, times, average, median, sd, best, "
                                                "session_record, total_record, coalesce(test, '') FROM series "
                                                "WHERE mode = ? AND ") +
                                    counts + " ORDER BY utc_ms DESC, id DESC LIMIT 1";
            Statement q(m_db, sql.c_str());
            q.Bind(1, letter);
            const int code = q.Step();
            if (code == SQLITE_ROW) {
                Series s;
                s.utcMillis = q.Int(0);
                s.utcOffsetMinutes = static_cast<int>(q.Int(1));
                s.mode = modeLetter;
                s.times = ParseTimes(q.Text(2));
                s.test = q.Text(9);
                s.average = q.Real(3);
                s.median = q.Real(4);
                s.sd = q.Real(5);
                s.best = static_cast<int>(q.Int(6));
                s.sessionRecord = q.Int(7) != 0;
                s.totalRecord = q.Int(8) != 0;
                mode.last = s;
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
    timing->reset();
    Session session;
    {
        Statement q(m_db,
                    "SELECT s.id, s.desktop, s.compositor FROM session s WHERE s.id = "
                    "(SELECT session FROM answer INDEXED BY answer_by_session WHERE session IS NOT NULL AND mode = ? "
                    "ORDER BY session DESC LIMIT 1)");
        if (q.Prepared() != SQLITE_OK)
            return false;
        q.Bind(1, mode);
        const int code = q.Step();
        if (code == SQLITE_DONE)
            return true;  // none kept with a session
        if (code != SQLITE_ROW)
            return false;
        session = {q.Int(0), q.Text(1), q.Text(2)};
    }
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
        a.rawMs = 0;
        a.rawUs = sqlite3_column_type(*q, 3) == SQLITE_NULL ? -1 : 0;
        a.resolutionUs = q.IntOr(3, 1000);
        a.refreshUs = q.IntOr(4, 0);
        if (!ParseVerdict(q.Text(5), &a.verdict))
            return false;
        a.utcMillis = q.Int(6);
        a.utcOffsetMinutes = q.IntOr(7, 0);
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

bool SqliteHistory::ReadAnswers(const AnswerQuery& query, const std::function<bool(const StoredAnswer&)>& each)
{
    std::string sql =
        "SELECT a.id, a.utc_ms, a.utc_offset_min, a.mode, a.colour, a.verdict, a.shown_ms, a.raw_ms, "
        "a.wait_ms, a.language, a.display_time, a.stamp_source, a.raw_us, a.stamp_resolution_us, "
        "a.refresh_us, a.presentation_flags, s.id, s.desktop, s.compositor, a.series, "
        "coalesce(s.excluded, 0) OR coalesce(r.excluded, 0), coalesce(r.excluded, 0), a.test, a.practice, coalesce(r.stopped, 0) "
        "FROM answer a LEFT JOIN session s ON s.id = a.session LEFT JOIN series r ON r.id = a.series "
        "WHERE 1";
    if (query.mode)
        sql += " AND a.mode = ?1";
    if (query.session == AnswerQuery::kNoSession)
        sql += " AND a.session IS NULL";
    else if (query.session)
        sql += " AND a.session = ?2";
    if (query.fromMillis != AnswerQuery::kEver)
        sql += " AND a.utc_ms >= ?3";
    if (query.toMillis != AnswerQuery::kNever)
        sql += " AND a.utc_ms < ?4";
    if (!query.excludedToo)
        sql += " AND coalesce(s.excluded, 0) = 0 AND coalesce(r.excluded, 0) = 0";
    // The session index gives each run's answers together without sorting them.
    sql += query.bySession ? " ORDER BY a.session, a.mode, a.id" : " ORDER BY a.id";
    Statement q(m_db, sql.c_str());
    if (q.Prepared() != SQLITE_OK)
        return false;
    if (query.mode)
        q.Bind(1, ModeText(query.mode));
    if (query.session > 0)
        q.Bind(2, query.session);
    q.Bind(3, query.fromMillis);
    q.Bind(4, query.toMillis);
    int code;
    while ((code = q.Step()) == SQLITE_ROW) {
        StoredAnswer row;
        row.id = q.Int(0);
        Answer& a = row.answer;
        a.utcMillis = q.Int(1);
        a.utcOffsetMinutes = static_cast<int>(q.Int(2));
        a.mode = ModeLetter(q.Text(3));
        a.colour = q.Text(4);
        if (!ParseVerdict(q.Text(5), &a.verdict))
            return false;
        a.shownMs = q.IntOr(6, -1);
        a.rawMs = q.IntOr(7, -1);
        a.waitMs = static_cast<int>(q.Int(8));
        const std::string language = q.Text(9);
        a.language = language.empty() ? 'E' : language[0];
        a.displayTime = q.Text(10);
        a.stampSource = q.Text(11);
        // Answers kept before the microseconds were: whole milliseconds.
        const bool fine = sqlite3_column_type(*q, 12) != SQLITE_NULL;
        a.rawUs = fine ? q.Int(12) : a.rawMs >= 0 ? a.rawMs * 1000LL : -1;
        a.resolutionUs = fine ? static_cast<int>(q.Int(13)) : 1000;
        a.refreshUs = std::max(0, q.IntOr(14, 0));
        a.presentationFlags = q.Text(15);
        row.session = {q.IntOr(16, 0), q.Text(17), q.Text(18)};
        row.series = q.IntOr(19, 0);
        row.excluded = q.Int(20) != 0;
        row.seriesExcluded = q.Int(21) != 0;
        a.test = q.Text(22);
        a.practice = q.Int(23) != 0;
        row.seriesStopped = q.Int(24) != 0;
        if (!each(row))
            return true;
    }
    return code == SQLITE_DONE;
}

bool SqliteHistory::ReadSessions(std::vector<KeptSession>* sessions)
{
    sessions->clear();
    Statement q(m_db, "SELECT id, utc_ms, utc_offset_min, desktop, compositor, excluded FROM session ORDER BY id");
    if (q.Prepared() != SQLITE_OK)
        return false;
    int code;
    while ((code = q.Step()) == SQLITE_ROW) {
        KeptSession s;
        s.session = {q.Int(0), q.Text(3), q.Text(4)};
        s.utcMillis = q.Int(1);
        s.utcOffsetMinutes = static_cast<int>(q.Int(2));
        s.excluded = q.Int(5) != 0;
        sessions->push_back(std::move(s));
    }
    return code == SQLITE_DONE;
}

bool SqliteHistory::LatestSessions(char mode, int count, std::vector<std::int64_t>* ids)
{
    ids->clear();
    Statement q(m_db,
                "SELECT DISTINCT a.session FROM answer a INDEXED BY answer_by_session JOIN session s ON s.id = a.session "
                "WHERE a.session IS NOT NULL AND a.mode = ? AND s.excluded = 0 ORDER BY a.session DESC LIMIT ?");
    if (q.Prepared() != SQLITE_OK)
        return false;
    q.Bind(1, ModeText(mode));
    q.Bind(2, std::int64_t{count});
    int code;
    while ((code = q.Step()) == SQLITE_ROW)
        ids->push_back(q.Int(0));
    return code == SQLITE_DONE;
}

Problem SqliteHistory::Exclude(Unit unit, std::int64_t id, bool excluded)
{
    if (m_stopped != Problem::None)
        return m_stopped;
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
    if (code != SQLITE_OK)
        return fail(code);
    if (int c = Exec(m_db, "COMMIT"); c != SQLITE_OK)
        return fail(c);
    return Problem::None;
}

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
    Statement q(m_db, "INSERT INTO setting VALUES (?, ?) ON CONFLICT DO UPDATE SET value = excluded.value");
    if (q.Prepared() != SQLITE_OK)
        return ProblemOf(q.Prepared());
    q.Bind(1, name);
    q.Bind(2, value);
    return ProblemOf(q.Step());
}

namespace {

// The target's full path, without a slash at its end ("out/").
std::filesystem::path TargetPath(const std::string& target)
{
    std::error_code ignored;
    std::filesystem::path path = std::filesystem::absolute(Utf8Path(target), ignored).lexically_normal();
    if (path.filename().empty())
        path = path.parent_path();
    return path;
}

}  // namespace

std::optional<std::string> MissingFolderError(const std::string& target)
{
    std::error_code ignored;
    const std::filesystem::path folder = TargetPath(target).parent_path();
    if (std::filesystem::is_directory(folder, ignored))
        return std::nullopt;
    return "cannot write " + target + ": there is no folder " + Utf8Of(folder);
}

int ExportCsv(const std::string& databasePath, const std::string& csvPath, std::string* error,
              const std::function<bool()>& stopped)
{
    if (const auto missing = MissingFolderError(csvPath)) {
        *error = *missing;
        return -1;
    }
    Problem problem;
    const auto log = SqliteHistory::OpenForReading(databasePath, &problem);
    if (!log) {
        *error = ProblemOfDatabase(databasePath, problem);
        return -1;
    }
    // Written beside the file and put in its place when whole: an export that fails
    // or is stopped half-way leaves an earlier file of that name as it was.
    int rows = 0;
    bool read = true;
    std::string why;
    const bool written = File::ReplaceWith(
        csvPath,
        [&](const File::Writer& write) {
            std::string chunk = CsvHeader();
            bool ok = true;
            read = log->ForEachAnswer(
                [&](const StoredAnswer& row) {
                    chunk += CsvRow(row);
                    ++rows;
                    if (chunk.size() > (1 << 16)) {
                        ok = write(chunk);
                        chunk.clear();
                    }
                    return ok && !(stopped && stopped());
                });
            return read && ok && !(stopped && stopped()) && write(chunk);
        },
        &why);
    if (!read) {
        *error = "cannot read " + databasePath;
        return -1;
    }
    if (!written) {
        *error = stopped && stopped() ? "stopped; " + csvPath + " is as it was" : "cannot write " + csvPath + ": " + why;
        return -1;
    }
    return rows;
}

// The dataset is built in a working folder beside the target that this run made
// itself: a fresh name, created where nothing stood, its files and folders created
// new inside it, so nothing another user put there (a link, say) is ever written
// through, and nothing but that folder is ever removed. When whole it takes the
// target's name.
int ExportBids(const std::string& databasePath, const std::string& folderPath, std::optional<std::string> label,
               const std::string& version, std::string* error, const std::vector<std::string>& authors)
{
    namespace fs = std::filesystem;
    if (label && !bids::IsLabel(*label)) {
        *error = "the participant label '" + *label + "' is not letters and digits only";
        return -1;
    }
    if (const auto missing = MissingFolderError(folderPath)) {
        *error = *missing;
        return -1;
    }
    std::error_code code;
    const fs::path folder = TargetPath(folderPath), parent = folder.parent_path();
    const fs::file_status there = fs::symlink_status(folder, code);
    if (fs::exists(there) && !(fs::is_directory(there) && fs::is_empty(folder, code))) {
        *error = folderPath + " exists and is not an empty folder; name a new one";
        return -1;
    }
    Problem problem;
    const auto log = SqliteHistory::OpenForReading(databasePath, &problem);
    if (!log) {
        *error = ProblemOfDatabase(databasePath, problem);
        return -1;
    }
    if (!label)
        label = log->Setting(kParticipantSetting).value_or("01");
    if (!bids::IsLabel(*label)) {
        *error = "the participant label '" + *label + "' kept with the history is not letters and digits only";
        return -1;
    }
    const fs::path work = MakeFreshFolder(parent, "." + Utf8Of(folder.filename()) + ".partial-", code);
    if (work.empty()) {
        *error = "cannot write " + folderPath + (code ? ": " + code.message() : "");
        return -1;
    }
    // Each file is made new in this run's own folder and written as its answers are
    // read, a piece at a time.
    struct Files : bids::Sink {
        fs::path work, folder;
        std::unique_ptr<File> file;
        std::uint64_t at = 0;
        std::string pending, path, why;
        bool Flush()
        {
            if (!file->WriteAt(at, pending.data(), pending.size()))
                return Fail("cannot write " + Utf8Of(folder / Utf8Path(path)));
            at += pending.size();
            pending.clear();
            return true;
        }
        bool Fail(const std::string& what)
        {
            why = what;
            return false;
        }
        bool Begin(const std::string& name) override
        {
            path = name;
            std::error_code code;
            for (fs::path made = work; const auto& part : Utf8Path(name).parent_path()) {
                made /= part;
                if (!fs::is_directory(fs::symlink_status(made, code)) && !fs::create_directory(made, code))
                    return Fail("cannot write " + Utf8Of(folder / Utf8Path(name)) + ": " + code.message());
            }
            auto opened =
                File::Open(Utf8Of(work / Utf8Path(name)), FileAccess::Write, FileShare::None, FileCreation::CreateNew);
            if (!opened)
                return Fail("cannot write " + Utf8Of(folder / Utf8Path(name)));
            file = std::make_unique<File>(std::move(*opened));
            at = 0;
            return true;
        }
        bool Write(std::string_view text) override
        {
            pending += text;
            return pending.size() < (1 << 16) || Flush();
        }
        bool End() override
        {
            const bool written = Flush();
            file.reset();
            return written;
        }
    } files;
    files.work = work;
    files.folder = folder;
    auto fail = [&](const std::string& why) {
        *error = why;
        std::error_code ignored;
        files.file.reset();
        fs::remove_all(work, ignored);  // this run's own folder, and nothing else
        return -1;
    };
    bids::DatasetWriter writer(files, *label, version, authors);
    AnswerQuery query;
    query.bySession = true;
    const bool read = log->ReadAnswers(query, [&](const StoredAnswer& row) { return writer.Add(row); });
    const bool written = writer.Finish();
    if (!written)
        return fail(files.why.empty() ? "cannot write " + folderPath : files.why);
    if (!read)
        return fail("cannot read " + databasePath);
    fs::remove(folder, code);  // empty, if it is there at all
    fs::rename(work, folder, code);
    if (code)
        return fail("cannot write " + folderPath + ": " + code.message());
    return writer.Answers();
}

std::string ProblemOfDatabase(const std::string& databasePath, Problem problem)
{
    std::error_code ignored;
    if (!std::filesystem::exists(databasePath, ignored)) {
        const auto folder = std::filesystem::absolute(databasePath, ignored).parent_path();
        return "no history found: there is no " + std::filesystem::path(databasePath).filename().string() +
               " in " + folder.string();
    }
    switch (problem) {
    case Problem::Locked: return databasePath + " is in use by another program; try again later";
    case Problem::Corrupt: return databasePath + " is damaged";
    case Problem::Newer: return databasePath + " was written by a newer version of the program";
    case Problem::Link: return databasePath + " is a link that others could change; it is not followed";
    case Problem::NotAFile: return databasePath + " is not a file";
    case Problem::ReadOnly:
    case Problem::Other:
    default: return "cannot read " + databasePath;
    }
}

}  // namespace history
