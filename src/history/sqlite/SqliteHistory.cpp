// The store: its schema and the steps that bring it up to date, and how it is
// opened for writing or for reading.
#include "history/sqlite/SqliteHistory.h"

#include "history/Paths.h"
#include "history/sqlite/SqliteShared.h"
#include "platform/File.h"

#include <sqlite3.h>

#include <filesystem>

namespace history {

using namespace store;

namespace {

// How long a write waits for another copy of the program that is writing too. The
// write runs on the window's thread, between an answer and the next square.
constexpr int kBusyWaitMs = 250;
// Each step brings the schema from the version before it to its own (schema/N-*.sql,
// put in by the build); a database is taken through every step it has not had, in
// one transaction.
constexpr const char* kMigrations[] = {
#include "SchemaSteps.inc"
};

static_assert(std::size(kMigrations) == kSchemaVersion);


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
    // A copy of its own, named by this run; those of runs killed before they could
    // remove theirs (a large history's copy is as large) are removed first.
    constexpr const char* kPrefix = "kbr_dorin-history-";
    RemoveLeftBehind(temporary, kPrefix, std::chrono::hours(24));
    const fs::path folder = MakeOwnFolder(temporary, kPrefix, code);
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
