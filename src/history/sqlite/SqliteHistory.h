// The history in an SQLite database beside the records: WAL, one transaction per
// answer, the schema's version in PRAGMA user_version.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryLog.h"
#include "history/Summary.h"

struct sqlite3;

namespace history {

// The database's name, in the folder the records are kept in.
constexpr const char* kDatabaseName = "kbr_dorin.db";
// The schema this build writes; a database of a later one is left alone.
constexpr int kSchemaVersion = 6;
// The SQL that brings the schema from the version before version (1 to
// kSchemaVersion) to version: the step a database of that version has had.
const char* SchemaStep(int version);

class SqliteHistory : public Log {
public:
    // Opens the database at path, creating it or bringing its schema up to date
    // for writing; null with the reason when it cannot be written to. A database
    // that another program holds gives a log all the same, with Locked: it is set up
    // by the first Add that finds it free.
    // upgrading, where given, is told before one kept by an earlier version is brought
    // up to date (a large one takes seconds): its version and this build's.
    static std::unique_ptr<SqliteHistory> OpenForWriting(const std::string& path, Problem* problem,
                                                         const std::function<void(int, int)>& upgrading = {});
    // Opens it for reading only, never writing it; null with the reason when it
    // cannot be read. One kept by an earlier version, or one that cannot be read
    // where it lies (its folder read-only, say), is read from a copy of its own in
    // the system's temporary folder, brought up to date there and gone with the log.
    static std::unique_ptr<SqliteHistory> OpenForReading(const std::string& path, Problem* problem);
    ~SqliteHistory() override;

    Problem Add(const Answer& answer, const Series* series) override;
    Problem AddSeries(const Series& series) override;
    void BeginSession(const Session& session) override;

    // What the History window shows; nowMillis marks the start of the last 30 days.
    // False when the database could not be read.
    bool ReadSummary(std::int64_t nowMillis, Summary* summary);
    // Every answer, oldest first, until each returns false; false when reading failed.
    bool ForEachAnswer(const std::function<bool(const StoredAnswer&)>& each);
    // The answers query picks, oldest first, the same way.
    bool ReadAnswers(const AnswerQuery& query, const std::function<bool(const StoredAnswer&)>& each);
    // Every session kept, oldest first.
    bool ReadSessions(std::vector<KeptSession>* sessions);
    // The latest count sessions (not excluded) with answers in mode, latest first.
    bool LatestSessions(char mode, int count, std::vector<std::int64_t>* ids);

    // Marks a session or a series as excluded, or takes the mark away: it is kept
    // and exported with it, and left out of the charts, the counts and the measures.
    // Other: there is no such session or series.
    enum class Unit { Session, Series };
    Problem Exclude(Unit unit, std::int64_t id, bool excluded);
    // A setting kept with the history (none where it was never set).
    std::optional<std::string> Setting(const std::string& name) override;
    Problem SetSetting(const std::string& name, const std::string& value) override;

private:
    explicit SqliteHistory(sqlite3* db) : m_db(db) {}
    static std::unique_ptr<SqliteHistory> OpenForReading(const std::string& path, Problem* problem,
                                                         bool fromACopy);
    static std::unique_ptr<SqliteHistory> OpenCopyForReading(const std::string& path, Problem* problem);
    Problem Migrate(const std::function<void(int, int)>& upgrading = {});
    // Keeps an answer, a series, or both, in one transaction.
    Problem Keep(const Answer* answer, const Series* series, std::int64_t utcMillis, int utcOffsetMinutes);
    bool ReadTiming(const std::string& mode, std::optional<TimingTally>* timing);
    Problem CheckPages();
    Problem Fail(int code);
    Problem Fail(Problem problem);

    sqlite3* m_db;
    bool m_ready = true;  // the schema is set up
    Problem m_stopped = Problem::None;
    std::optional<Session> m_session;  // its id once it is kept
    std::string m_copyFolder;          // a copy read instead of the history, removed with the log
};

// The exports make no folder on the way to their target: where the folder that
// target (a file, or a dataset's folder) is to be written into is not there, what
// to say of it; nullopt where it is there.
std::optional<std::string> MissingFolderError(const std::string& target);
// Writes every answer of the database at databasePath to csvPath as CSV (see Csv.h);
// the number of answers written, or -1 with what went wrong. The file is replaced
// only when it is whole; stopped, when given, is asked now and then whether to give up.
int ExportCsv(const std::string& databasePath, const std::string& csvPath, std::string* error,
              const std::function<bool()>& stopped = nullptr);
// The setting that keeps the participant's label for the BIDS export.
constexpr const char* kParticipantSetting = "participant";
// Writes every answer of the database at databasePath as a BIDS dataset (see
// bids/Bids.h) into the folder at folderPath, which must not exist yet or be empty;
// the number of answers written, or -1 with what went wrong. The folder appears
// only when it is whole; its folder must be there already. label: the
// participant's; none given: the one kept with the history, else "01". authors:
// the dataset's, for its description (none: the program).
int ExportBids(const std::string& databasePath, const std::string& folderPath, std::optional<std::string> label,
               const std::string& version, std::string* error, const std::vector<std::string>& authors = {});
// Why the database at databasePath cannot be read, for a person: where it was
// looked for when it is not there at all.
std::string ProblemOfDatabase(const std::string& databasePath, Problem problem);

// The problem an SQLite result code stands for.
Problem ProblemOf(int sqliteCode);

}  // namespace history
