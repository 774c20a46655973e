// The history in an SQLite database beside the records: WAL, one transaction per
// answer, the schema's version in PRAGMA user_version.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history/HistoryLog.h"
#include "history/HistoryReader.h"
#include "history/Summary.h"

struct sqlite3;

namespace history {

namespace store {
class Statement;
}

// The database's name, in the folder the records are kept in.
constexpr const char* kDatabaseName = "kbr_dorin.db";
// The schema this build writes; a database of a later one is left alone.
constexpr int kSchemaVersion = 8;
// The SQL that brings the schema from the version before version (1 to
// kSchemaVersion) to version: the step a database of that version has had.
const char* SchemaStep(int version);

// Written through Log, read through Reader; each in a file of its own
// (SqliteWrite, SqliteRead, SqliteMarks), opened and brought up to date here.
class SqliteHistory : public Log, public Reader {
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
    Problem AddRating(const Rating& rating) override;
    Problem EndSession(bool endedEarly, std::int64_t utcMillis, int utcOffsetMinutes) override;

    // --- Reader
    bool ReadSummary(std::int64_t nowMillis, Summary* summary) override;
    bool ForEachAnswer(const std::function<bool(const StoredAnswer&)>& each) override;
    bool ReadAnswers(const AnswerQuery& query, const std::function<bool(const StoredAnswer&)>& each) override;
    bool ReadSessions(std::vector<KeptSession>* sessions) override;
    bool ReadRatings(std::vector<KeptRating>* ratings) override;
    bool LatestSessions(Mode mode, int count, std::vector<std::int64_t>* ids) override;
    Problem Exclude(Unit unit, std::int64_t id, bool excluded) override;

    // A setting kept with the history (none where it was never set).
    std::optional<std::string> Setting(const std::string& name) override;
    Problem SetSetting(const std::string& name, const std::string& value) override;

    // From now on reads keep to one participant's sessions (the History window
    // showing one): the summary, the answers, the sessions and their ratings, the
    // latest sessions; "" reads them all again.
    void OnlyParticipant(std::string label) { m_participant = std::move(label); }

private:
    explicit SqliteHistory(sqlite3* db) : m_db(db) {}
    static std::unique_ptr<SqliteHistory> OpenForReading(const std::string& path, Problem* problem,
                                                         bool fromACopy);
    static std::unique_ptr<SqliteHistory> OpenCopyForReading(const std::string& path, Problem* problem);
    Problem Migrate(const std::function<void(int, int)>& upgrading = {});
    // Keeps an answer, a series, or both, in one transaction.
    Problem Keep(const Answer* answer, const Series* series, std::int64_t utcMillis, int utcOffsetMinutes);
    // Brings the log to work and begins a transaction (false: stopped, *problem says why).
    bool Begin(Problem* problem);
    // This run's session kept (inside a transaction), its id in *id; 0 where the run has none.
    Problem KeepSession(std::int64_t utcMillis, int utcOffsetMinutes, std::int64_t* id);
    bool ReadTiming(const std::string& mode, std::optional<TimingTally>* timing);
    // " AND column IN (the participant's sessions)" where reads keep to one, else "";
    // the statement then takes the label by BindParticipant.
    std::string OfParticipant(const char* sessionColumn) const;
    void BindParticipant(store::Statement& q) const;
    Problem CheckPages();
    Problem Fail(int code);
    Problem Fail(Problem problem);

    sqlite3* m_db;
    bool m_ready = true;  // the schema is set up
    Problem m_stopped = Problem::None;
    std::optional<Session> m_session;  // its id once it is kept
    std::string m_participant;         // reads keep to this participant's sessions; "": all
    std::string m_copyFolder;          // a copy read instead of the history, removed with the log
};

// Why the database at databasePath cannot be read, for a person: where it was
// looked for when it is not there at all.
std::string ProblemOfDatabase(const std::string& databasePath, Problem problem);

// The problem an SQLite result code stands for.
Problem ProblemOf(int sqliteCode);

}  // namespace history
