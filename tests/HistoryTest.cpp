// The history of answers in a real SQLite database in the test's scratch folder.
#include <algorithm>
#include <gtest/gtest.h>

#include <optional>

#include <sqlite3.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "history/Csv.h"
#include "history/exports/Exports.h"
#include "history/measures/MeasuresTable.h"
#include "history/sqlite/SqliteHistory.h"
#include "host/HistoryStart.h"
#include "platform/File.h"
#include "support/KeptRuns.h"
#include "support/ScratchDir.h"
#include "support/Session.h"

using namespace history;

namespace {

// What the latest schema steps added, taken away again: a history as version 6 left it.
const std::string kUndoStudies =
    "ALTER TABLE session DROP COLUMN identity;"
    "DROP TABLE rating; DROP TABLE participant_value; DROP INDEX session_by_participant;"
    "ALTER TABLE session DROP COLUMN participant; ALTER TABLE session DROP COLUMN label;"
    "ALTER TABLE session DROP COLUMN protocol; ALTER TABLE session DROP COLUMN participant_group;"
    "ALTER TABLE session DROP COLUMN ended_early;";

std::vector<StoredAnswer> StoredAnswers(const std::string& path = kDatabaseName)
{
    Problem problem;
    std::vector<StoredAnswer> rows;
    if (const auto log = SqliteHistory::OpenForReading(path, &problem))
        log->ForEachAnswer([&](const StoredAnswer& row) {
            rows.push_back(row);
            return true;
        });
    return rows;
}

// Runs sql on the database at path with a connection of its own, kept open as long
// as the returned handle is.
struct Connection {
    explicit Connection(const std::string& sql, const std::string& path = kDatabaseName)
    {
        sqlite3_open(path.c_str(), &db);
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << "preparing the database: " << (error ? error : "?");
            sqlite3_free(error);
        }
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

std::string Scalar(const std::string& sql)
{
    Connection c("");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(c.db, sql.c_str(), -1, &stmt, nullptr);
    std::string value;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return value;
}

// A file that may not be written: read-only by its mode, or by its attribute on
// Windows (whose folders have no such mode).
void MakeReadOnly(const char* path)
{
#ifdef _WIN32
    ::SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY);
#else
    ::chmod(path, 0444);
#endif
}

void SetFolderMode([[maybe_unused]] int mode)
{
#ifndef _WIN32
    ::chmod(".", static_cast<mode_t>(mode));
#endif
}

// Removes what is at path, read-only or not.
void RemoveAll(const char* path)
{
#ifdef _WIN32
    ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
#endif
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

int TimesDrawn(const ::Session& s, const std::string& text)
{
    int n = 0;
    for (const auto& t : s.sim.screen.textLog)
        n += t.text == text;
    return n;
}

// A history of one answer of 250 ms, for the exports to read.
void KeepAnAnswer()
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    Answer a;
    a.shownMs = a.rawMs = 250;
    ASSERT_EQ(log->Add(a, nullptr), Problem::None);
}

}  // namespace

// Mode C: a wrong key, a false start, then a whole series; each answer is kept as
// the screen judged it, and the series with its figures.
TEST(History, AnswersAndTheirSeriesAreKeptAsTheyWereJudged)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    ::Session s(0, log.get());
    s.sim.Invalidate(true);
    s.sim.PumpPaints();
    s.Press(key::C);

    struct Expected {
        Verdict verdict;
        std::string colour;
        int shown, raw, wait;
    };
    std::vector<Expected> expected;
    auto colourShown = [&] { return s.doc.m_nSide == 0 ? "yellow" : "blue"; };

    // The wrong hand.
    s.WaitOutPause();
    const int wait1 = s.doc.m_nDelay;
    s.Wait(300);
    s.Press(s.doc.m_nSide == 0 ? key::L : key::S);
    expected.push_back({Verdict::Mistake, colourShown(), -1, 300, wait1});
    ASSERT_TRUE(s.Shows("MISTAKE."));
    // A false start.
    const int wait2 = s.doc.m_nDelay;
    s.Wait(100);
    s.Press(key::S);
    s.Wait(static_cast<unsigned>(wait2 - 100));
    expected.push_back({Verdict::FalseStart, "", -1, -1, wait2});
    ASSERT_TRUE(s.Shows("FALSTART."));
    // Ten answers: 200, 210, ... 290 ms on the screen.
    for (int i = 0; i < 10; ++i) {
        const int ms = 200 + 10 * i;
        const int measured = ms + s.doc.m_nSeed % 10;
        s.WaitOutPause();
        const int wait = s.doc.m_nDelay;
        const std::string colour = colourShown();
        s.Wait(static_cast<unsigned>(measured));
        s.Press(s.doc.m_nSide == 1 ? key::L : key::S);
        expected.push_back({Verdict::Reaction, colour, ms, measured, wait});
    }
    ASSERT_TRUE(s.Shows("245.0 ms - average in series of 10 attempts."));

    const auto rows = StoredAnswers();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const Answer& a = rows[i].answer;
        EXPECT_EQ(a.mode, Mode::C);
        EXPECT_EQ(a.verdict, expected[i].verdict);
        EXPECT_EQ(a.colour, expected[i].colour);
        EXPECT_EQ(a.shownMs, expected[i].shown);
        EXPECT_EQ(a.rawMs, expected[i].raw);
        EXPECT_EQ(a.waitMs, expected[i].wait);
        EXPECT_EQ(a.language, 'E');
        EXPECT_GE(a.utcMillis, s.sim.startSeconds * 1000);
        EXPECT_LE(a.utcMillis, s.sim.startSeconds * 1000 + 1000 + static_cast<std::int64_t>(s.sim.Elapsed()));
    }
    EXPECT_EQ(rows[1].answer.displayTime, "none") << "a false start showed no square";

    Summary summary;
    ASSERT_TRUE(log->ReadSummary(s.sim.startSeconds * 1000, &summary));
    const ModeSummary& c = summary.modes[2];
    ASSERT_TRUE(c.last);
    EXPECT_EQ(c.last->times, (std::vector<int>{200, 210, 220, 230, 240, 250, 260, 270, 280, 290}));
    EXPECT_DOUBLE_EQ(c.last->average, 245.0);
    EXPECT_DOUBLE_EQ(c.last->median, 245.0);
    EXPECT_NEAR(c.last->sd, 30.277, 0.001);
    EXPECT_EQ(c.last->best, 200);
    EXPECT_TRUE(c.last->sessionRecord);
    EXPECT_TRUE(c.last->totalRecord) << "there was no all-time record";
    ASSERT_EQ(c.averages.size(), 1u);
    EXPECT_EQ(c.answers, 12);
    int counted = 0;
    for (const auto& [bucket, count] : c.histogramAll)
        counted += count;
    EXPECT_EQ(counted, 10) << "reactions only";
    EXPECT_TRUE(summary.modes[0].averages.empty());

    // A second series, slower than the first: no record of either kind.
    s.Press(key::Enter);
    for (int i = 0; i < 10; ++i)
        s.AnswerWithReaction(300);
    ASSERT_TRUE(log->ReadSummary(s.sim.startSeconds * 1000, &summary));
    ASSERT_EQ(summary.modes[2].averages.size(), 2u);
    EXPECT_FALSE(summary.modes[2].last->sessionRecord);
    EXPECT_FALSE(summary.modes[2].last->totalRecord);
}

// The window closes right after an answer's result was drawn, before the program
// was idle again: the answer is kept all the same.
TEST(History, AnAnswerDrawnJustBeforeTheEndIsKept)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    ::Session s(0, log.get());
    s.Open();
    s.Press(key::A);
    s.sim.holdTasks = true;  // the main loop never gets idle again
    s.AnswerWithReaction(250);
    ASSERT_TRUE(s.Shows("250 ms REACTION."));
    EXPECT_TRUE(StoredAnswers().empty()) << "written after the paint, not in it";
    s.view.OnDestroy();
    const auto rows = StoredAnswers();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].answer.shownMs, 250);
}

// Where the system stamped the square's onset and the press finely, the measured
// time is kept in microseconds; moments that do not belong to the answer (the onset
// of an earlier square) leave it in whole milliseconds.
TEST(History, TheMeasuredTimeIsKeptAsFinelyAsItsMomentsWereStamped)
{
    struct Row {
        const char* what;
        std::optional<std::int64_t> fineOffsetUs;  // the fine time less the whole milliseconds
        std::int64_t onsetShiftUs;                 // of the onset said, from the answer's own
        int resolutionUs;
        bool fine;
        bool laterKey = false;  // another key went down before the result was drawn
    } rows[] = {
        {"both moments fine", 437, 0, 1, true},
        {"the onset of an earlier square", 437, -3'000'000, 1, false},
        {"whole milliseconds at one end", 0, 0, 1000, true},
        {"nothing said finely", std::nullopt, 0, 1, false},
        {"a later key before the result was drawn", 437, 0, 1, true, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = "fine" + std::to_string(++n) + ".db";
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(path, &problem);
        ASSERT_TRUE(log);
        ::Session s(0, log.get());
        s.Open();
        s.Press(key::A);
        s.WaitOutPause();
        const int measured = 250 + s.doc.m_nSeed % 10;
        if (row.fineOffsetUs) {
            const std::int64_t onset = 10'000'000;
            s.sim.fineMoments = Clock::FineMoments{onset + row.onsetShiftUs, onset + measured * 1000 + *row.fineOffsetUs,
                                                   row.resolutionUs};
        }
        s.Wait(static_cast<unsigned>(measured));
        s.sim.Deliver([&] {
            s.view.OnKeyDown(key::S, 1, 0);
            if (row.laterKey)  // its moment, 40 ms on, is the latest the clock knows
                s.sim.fineMoments->pressUs += 40'000;
        });
        ASSERT_TRUE(s.Shows("250 ms REACTION."));
        const auto stored = StoredAnswers(path);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].answer.rawMs, measured);
        EXPECT_EQ(stored[0].answer.rawUs, measured * 1000 + (row.fine ? *row.fineOffsetUs : 0));
        EXPECT_EQ(stored[0].answer.resolutionUs, row.fine ? row.resolutionUs : 1000);
    }
}

// Mode B: the green square let pass is kept as withheld; one answered is a mistake.
TEST(History, AGreenSquareLetPassIsWithheld)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    ::Session s(MillisForFirstSide(1), log.get());
    s.sim.Invalidate(true);
    s.sim.PumpPaints();
    s.Press(key::B);
    s.WaitOutPause();
    ASSERT_EQ(s.Square(), kGreen);
    s.Wait(1000);
    ASSERT_TRUE(s.Shows("OK."));
    const auto rows = StoredAnswers();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].answer.verdict, Verdict::Withheld);
    EXPECT_EQ(rows[0].answer.colour, "green");
    EXPECT_EQ(rows[0].answer.shownMs, -1);
    EXPECT_EQ(rows[0].answer.rawMs, 1000);
}

// A history that cannot be kept is told once, in the program's language, and the
// game goes on; what stands in the database's place is left as it was.
TEST(History, AHistoryThatCannotBeKeptIsToldOnceAndTheGameGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;  // before the program starts
        bool asNobody;                  // root may write anything
        bool lockAfterStart;
        char language;
        std::string message;
    };
    auto v1 = [] {
        Problem p;
        SqliteHistory::OpenForWriting(kDatabaseName, &p);
    };
    // A database that opens well but has damaged pages among its answers.
    auto damagedPages = [] {
        {
            Problem p;
            auto log = SqliteHistory::OpenForWriting(kDatabaseName, &p);
            Answer a;
            a.mode = Mode::A;
            for (int i = 0; i < 500; ++i)
                log->Add(a, nullptr);
        }
        std::string bytes = ReadWholeFile(kDatabaseName);
        ASSERT_GT(bytes.size(), 4u * 4096);
        for (std::size_t page = 4096; page < bytes.size(); page += 4096)  // past the schema's page
            bytes.replace(page + 8, 200, std::string(200, 'Z'));
        WriteWholeFile(kDatabaseName, bytes);
    };
    const Case cases[] = {
        {"damaged", [] { WriteWholeFile(kDatabaseName, std::string(8192, 'Z')); }, false, false, 'E',
         "History not kept: 'kbr_dorin.db' is damaged; it is left as it is."},
        {"damaged pages", damagedPages, false, false, 'E',
         "History not kept: 'kbr_dorin.db' is damaged; it is left as it is."},
        {"newer", [] { Connection c("PRAGMA user_version=" + std::to_string(kSchemaVersion + 1) + "; CREATE TABLE later(x);"); }, false, false, 'L',
         "Istorija nerašoma: 'kbr_dorin.db' iš naujesnės programos versijos."},
        {"read-only file", [&] { v1(); MakeReadOnly(kDatabaseName); SetFolderMode(0777); }, true, false, 'E',
         "History not kept: 'kbr_dorin.db' or its folder is read-only."},
#ifndef _WIN32
        {"read-only folder", [] { SetFolderMode(0555); }, true, false, 'R',
         "Istorija ne vedetsa: 'kbr_dorin.db' ili papka tol'ko dlja chtenija."},
#endif
        {"a folder in its place", [] { std::filesystem::create_directory(kDatabaseName); }, false, false, 'E',
         "History not kept: 'kbr_dorin.db' is not a file."},
#ifndef _WIN32
        {"a link others could change",
         [] {
             Problem p;
             SqliteHistory::OpenForWriting("elsewhere.db", &p);
             std::filesystem::create_symlink("elsewhere.db", kDatabaseName);
             SetFolderMode(0777);
         },
         false, false, 'L', "Istorija nerašoma: nuoroda 'kbr_dorin.db' nenaudojama: ją gali pakeisti kiti."},
#endif
        // Held by another program: the answers wait for it (see the next test).
        {"locked at start", v1, false, false, 'T',
         "'kbr_dorin.db' naudoja kita programa: atsakymai bus irasyti, kai jis atsilaisvins."},
        {"locked during the game", v1, false, true, 'E',
         "'kbr_dorin.db' is in use by another program: answers are kept once it is free."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFolderMode(0700);
        for (const char* f : {"kbr_dorin.db", "kbr_dorin.db-wal", "kbr_dorin.db-shm", "elsewhere.db"})
            RemoveAll(f);
        c.prepare();
        const bool lockedAtStart = std::string(c.name) == "locked at start";
        EXPECT_EXIT(
            {
                if (c.asNobody && !BecomeNobody())
                    std::_Exit(9);
                std::optional<Connection> lock;
                if (lockedAtStart)
                    lock.emplace("BEGIN EXCLUSIVE; INSERT INTO answer (utc_ms, utc_offset_min, mode, verdict, "
                                 "wait_ms, language, display_time, stamp_source) VALUES (0,0,'A','x',0,'E','','');");
                const bool aFile = std::filesystem::is_regular_file(kDatabaseName);
                const std::string before = aFile ? ReadWholeFile(kDatabaseName) : "";
                ::Session s;
                s.doc.m_chLanguage = c.language;
                auto log = host::StartHistory(kDatabaseName, s.doc);
                CVeskView view(s.doc, {s.sim, s.sim, s.sim, s.sim, s.sim, log.get()});
                s.sim.onPaint = [&](Canvas& dc) { view.OnDraw(dc); };
                s.sim.onTimer = [&](unsigned id) { view.OnTimer(id); };
                s.sim.Invalidate(true);
                s.sim.PumpPaints(20);
                s.doc.m_chLanguage = c.language;  // whatever the records said
                if (c.lockAfterStart) {
                    if (!log)
                        std::_Exit(1);
                    lock.emplace("BEGIN EXCLUSIVE; INSERT INTO answer (utc_ms, utc_offset_min, mode, verdict, "
                                 "wait_ms, language, display_time, stamp_source) VALUES (0,0,'A','x',0,'E','','');");
                } else if (log.operator bool() != lockedAtStart) {
                    std::_Exit(2);
                }
                s.sim.Deliver([&] { view.OnKeyDown(key::A, 1, 0); });
                for (int i = 0; i < 3; ++i) {
                    s.WaitOutPause();
                    s.Wait(250 + static_cast<unsigned>(s.doc.m_nSeed % 10));
                    s.sim.Deliver([&] { view.OnKeyDown(key::S, 1, 0); });
                }
                s.WaitOutPause();
                const int told = TimesDrawn(s, c.message);
                const bool playing = s.doc.m_dSeriesCount == 3.0;
                const bool untouched = c.lockAfterStart || !FileExists(kDatabaseName) ||
                                       (aFile ? ReadWholeFile(kDatabaseName) == before
                                              : std::filesystem::is_directory(kDatabaseName) ||
                                                    std::filesystem::is_symlink(kDatabaseName));
                std::_Exit(told != 1 ? 3 : !playing ? 4 : !untouched ? 5 : 0);
            },
            testing::ExitedWithCode(0), "");
    }
    SetFolderMode(0700);
    RemoveAll(kDatabaseName);
}

#ifndef _WIN32

// The user's own link to the database (into a synced folder, say) is followed, as
// the records files' are: the answers go into its target and the link stays.
TEST(History, TheUsersOwnLinkToTheDatabaseIsFollowed)
{
    ::chmod(".", 0700);
    std::filesystem::create_directory("synced");
    std::filesystem::create_symlink("synced/mine.db", kDatabaseName);
    ::Session s;
    auto log = host::StartHistory(kDatabaseName, s.doc);
    ASSERT_TRUE(log) << "no notice: " << s.doc.m_nNotices;
    Answer a;
    a.mode = Mode::A;
    EXPECT_EQ(log->Add(a, nullptr), Problem::None);
    log.reset();
    EXPECT_TRUE(std::filesystem::is_symlink(kDatabaseName));
    Problem problem;
    const auto read = SqliteHistory::OpenForReading("synced/mine.db", &problem);
    ASSERT_TRUE(read);
    int answers = 0;
    read->ForEachAnswer([&](const StoredAnswer&) { return ++answers, true; });
    EXPECT_EQ(answers, 1);
}

#endif  // links are not followed on Windows

// A database another program holds for a while (a backup tool, a second window on
// it) keeps no answer from being kept: they wait in memory and are written once it
// is free, whether it was held at the start or during the game.
TEST(History, AnswersWaitForADatabaseAnotherProgramHolds)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "held at the start" : "held during the game");
        for (const char* f : {"kbr_dorin.db", "kbr_dorin.db-wal", "kbr_dorin.db-shm"})
            std::filesystem::remove(f);
        if (!atStart) {
            Problem p;
            SqliteHistory::OpenForWriting(kDatabaseName, &p);
        }
        std::optional<Connection> lock;
        lock.emplace(atStart ? "BEGIN EXCLUSIVE;" : "BEGIN EXCLUSIVE; INSERT INTO series (utc_ms, utc_offset_min, mode, "
                                                    "times, average, median, sd, best, session_record, "
                                                    "total_record) VALUES (0,0,'A','',0,0,0,0,0,0);");
        ::Session s;
        auto log = host::StartHistory(kDatabaseName, s.doc);
        ASSERT_TRUE(log);
        CVeskView view(s.doc, {s.sim, s.sim, s.sim, s.sim, s.sim, log.get()});
        s.sim.onPaint = [&](Canvas& dc) { view.OnDraw(dc); };
        s.sim.onTimer = [&](unsigned id) { view.OnTimer(id); };
        s.sim.Invalidate(true);
        s.sim.PumpPaints(20);
        s.sim.Deliver([&] { view.OnKeyDown(key::A, 1, 0); });
        auto answer = [&] {
            s.WaitOutPause();
            s.Wait(250 + static_cast<unsigned>(s.doc.m_nSeed % 10));
            s.sim.Deliver([&] { view.OnKeyDown(key::S, 1, 0); });
        };
        for (int i = 0; i < 3; ++i)
            answer();
        lock.reset();  // the other program lets go
        for (int i = 0; i < 3; ++i)
            answer();
        s.WaitOutPause();
        EXPECT_EQ(TimesDrawn(s, "'kbr_dorin.db' is in use by another program: answers are kept once it is free."), 1);
        EXPECT_EQ(s.doc.m_dSeriesCount, 6.0);
        EXPECT_EQ(StoredAnswers().size(), 6u) << "every answer, those of the held time too";
    }
}

#ifndef _WIN32
// The program killed at any moment keeps every answer it had written, and the
// database stays whole: one that was drawn but not yet written is all it may lose.
TEST(History, AKillRightAfterAnAnswerLosesAtMostThatAnswer)
{
    std::mt19937 random(20261211);
    std::size_t stored = 0;
    for (int kill = 0; kill < 25; ++kill) {
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(acks[0]);
            Problem problem;
            auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
            if (!log)
                std::_Exit(1);
            ::Session s(kill, log.get());
            s.Open();
            s.Press(key::A);
            for (int i = 0;; ++i) {
                if (s.doc.m_bSeriesComplete)
                    s.Press(key::Enter);
                s.AnswerWithReaction(200 + i % 50);  // the answer is written once its paint is done
                const char ack = 1;
                if (::write(acks[1], &ack, 1) != 1)
                    std::_Exit(2);
            }
        }
        ::close(acks[1]);
        std::size_t acked = 0;
        char buffer[256];
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 40000 + 500);
        while (acked == 0 || std::chrono::steady_clock::now() < until) {
            const ssize_t n = ::read(acks[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            acked += static_cast<std::size_t>(n);
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // What the child wrote before the kill and we have not read yet counts too.
        for (ssize_t n; (n = ::read(acks[0], buffer, sizeof buffer)) > 0;)
            acked += static_cast<std::size_t>(n);
        ::close(acks[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;

        const std::size_t now = StoredAnswers().size();
        EXPECT_GE(now, stored + acked) << "kill " << kill;
        EXPECT_LE(now, stored + acked + 1) << "kill " << kill;
        EXPECT_EQ(Scalar("PRAGMA integrity_check"), "ok");
        // Every series kept has its ten times.
        EXPECT_EQ(Scalar("SELECT count(*) FROM series WHERE length(times) - length(replace(times, ' ', '')) != 9"),
                  "0");
        stored = now;
    }
    EXPECT_GT(stored, 25u);
}
#endif  // fork

TEST(History, ExportedCsvReadsBackAsStored)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    Answer a;
    a.utcMillis = 1'796'911'402'123;  // 2026-12-10T14:03:22.123Z
    a.utcOffsetMinutes = 120;
    a.mode = Mode::C;
    a.colour = "yellow";
    a.shownMs = 245;
    a.rawMs = 251;
    a.waitMs = 2345;
    a.language = 'L';
    a.displayTime = "x11-property";
    a.stampSource = "event";
    a.rawUs = 250'437;  // stamped finely: 250.437 ms, before its whole milliseconds were counted
    a.resolutionUs = 1;
    a.refreshUs = 16'667;
    a.presentationFlags = "vsync+hw_clock";
    Answer falseStart = a;
    falseStart.utcMillis += 4000;
    falseStart.utcOffsetMinutes = -210;  // Newfoundland
    falseStart.mode = Mode::A;
    falseStart.colour = "";
    falseStart.verdict = Verdict::FalseStart;
    falseStart.shownMs = falseStart.rawMs = -1;
    falseStart.rawUs = -1;
    falseStart.refreshUs = 0;
    falseStart.presentationFlags = "";
    falseStart.displayTime = "a \"quoted\", odd\nsource";  // nothing of ours, but a field may hold anything
    Answer early = a;
    early.utcMillis = -1500;  // before 1970
    early.utcOffsetMinutes = 0;
    early.verdict = Verdict::Withheld;
    early.rawUs = 251'000;  // whole milliseconds
    early.resolutionUs = 1000;
    ASSERT_EQ(log->Add(a, nullptr), Problem::None);  // as kept before sessions were
    log->BeginSession({0, "Wayland", "weston, \"nested\"", "07", "2", "Battery, long", 3});
    ASSERT_EQ(log->Add(falseStart, nullptr), Problem::None);
    ASSERT_EQ(log->Add(early, nullptr), Problem::None);

    std::string error;
    ASSERT_EQ(ExportCsv(kDatabaseName, "out.csv", &error), 3) << error;
    const std::string csv = ReadWholeFile("out.csv");
    std::istringstream lines(csv);
    std::string header, first;
    std::getline(lines, header);
    std::getline(lines, first);
    EXPECT_EQ(header, "id,utc,local_time,mode,colour,verdict,shown_ms,raw_ms,wait_ms,language,display_time,"
                      "stamp_source,raw_us,stamp_resolution_us,refresh_us,presentation_flags,session,desktop,"
                      "compositor,series,excluded,test,practice,participant,session_label,protocol,group");
    EXPECT_EQ(first, "1,2026-12-10T14:03:22.123Z,2026-12-10T16:03:22.123+02:00,C,yellow,reaction,245,251,2345,L,"
                     "x11-property,event,250437,1,16667,vsync+hw_clock,,,,,0,,,,,,");
    EXPECT_NE(csv.find("source\",event,,,,,1,Wayland,\"weston, \"\"nested\"\"\",,0,,,07,2,\"Battery, long\",3\n"),
              std::string::npos)
        << "a false start: nothing measured; the session's first answer";
    EXPECT_NE(csv.find(",251000,1000,16667,vsync+hw_clock,1,Wayland,"), std::string::npos) << "whole milliseconds";
    EXPECT_NE(csv.find(",2026-12-10T10:33:26.123-03:30,A,,false start,,,2345,"), std::string::npos);
    EXPECT_NE(csv.find("3,1969-12-31T23:59:58.500Z,"), std::string::npos);

    std::istringstream in(csv);
    std::vector<StoredAnswer> read;
    ASSERT_TRUE(ReadCsv(in, &read));
    const auto stored = StoredAnswers();
    ASSERT_EQ(read.size(), stored.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].id, stored[i].id);
        EXPECT_EQ(CsvRow(read[i]), CsvRow(stored[i]));
        EXPECT_EQ(read[i].answer.utcMillis, stored[i].answer.utcMillis);
        EXPECT_EQ(read[i].answer.utcOffsetMinutes, stored[i].answer.utcOffsetMinutes);
        EXPECT_EQ(read[i].answer.displayTime, stored[i].answer.displayTime);
        EXPECT_EQ(read[i].answer.shownMs, stored[i].answer.shownMs);
        EXPECT_EQ(read[i].answer.rawUs, stored[i].answer.rawUs);
        EXPECT_EQ(read[i].answer.resolutionUs, stored[i].answer.resolutionUs);
        EXPECT_EQ(read[i].answer.refreshUs, stored[i].answer.refreshUs);
        EXPECT_EQ(read[i].answer.presentationFlags, stored[i].answer.presentationFlags);
        EXPECT_EQ(read[i].session.id, i == 0 ? 0 : 1);
        EXPECT_EQ(read[i].session.compositor, i == 0 ? "" : "weston, \"nested\"");
        EXPECT_EQ(read[i].session.participant + "/" + read[i].session.label + "/" + read[i].session.protocol + "/" +
                      std::to_string(read[i].session.group),
                  i == 0 ? "///0" : "07/2/Battery, long/3");
    }
    // An excluded session is exported with its mark, and read back so.
    ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Session, 1, true), Problem::None);
    ASSERT_EQ(ExportCsv(kDatabaseName, "out.csv", &error), 3) << error;
    std::istringstream marked(ReadWholeFile("out.csv"));
    read.clear();
    ASSERT_TRUE(ReadCsv(marked, &read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_FALSE(read[0].excluded);
    EXPECT_TRUE(read[1].excluded);
    EXPECT_TRUE(read[2].excluded);
    EXPECT_EQ(CsvRow(read[2]), CsvRow(StoredAnswers()[2]));
    // One made before series could be excluded: none is.
    std::istringstream withoutExclusion(
        "id,utc,local_time,mode,colour,verdict,shown_ms,raw_ms,wait_ms,language,display_time,stamp_source,raw_us,"
        "stamp_resolution_us,refresh_us,presentation_flags,session,desktop,compositor\n1,2026-12-10T14:03:22.123Z,"
        "2026-12-10T16:03:22.123+02:00,C,yellow,reaction,245,251,2345,L,x11-property,event,250437,1,16667,vsync,4,"
        "X11,\n");
    std::vector<StoredAnswer> old;
    ASSERT_TRUE(ReadCsv(withoutExclusion, &old));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].session.id, 4);
    EXPECT_FALSE(old[0].excluded);
    // One made before studies: no one's.
    std::istringstream withoutStudies(
        "id,utc,local_time,mode,colour,verdict,shown_ms,raw_ms,wait_ms,language,display_time,stamp_source,raw_us,"
        "stamp_resolution_us,refresh_us,presentation_flags,session,desktop,compositor,series,excluded,test,practice\n"
        "1,2026-12-10T14:03:22.123Z,2026-12-10T16:03:22.123+02:00,P,red,reaction,245,251,2345,L,x11-property,event,"
        "250437,1,16667,vsync,4,X11,,2,0,PVT-B,1\n");
    old.clear();
    ASSERT_TRUE(ReadCsv(withoutStudies, &old));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].answer.test, "PVT-B");
    EXPECT_TRUE(old[0].answer.practice);
    EXPECT_EQ(old[0].session.participant, "");
    // An export made before the microseconds were kept reads as whole milliseconds.
    std::istringstream earlier("id,utc,local_time,mode,colour,verdict,shown_ms,raw_ms,wait_ms,language,display_time,"
                               "stamp_source\n1,2026-12-10T14:03:22.123Z,2026-12-10T16:03:22.123+02:00,C,yellow,"
                               "reaction,245,251,2345,L,x11-property,event\n");
    old.clear();
    ASSERT_TRUE(ReadCsv(earlier, &old));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].answer.rawUs, 251'000);
    EXPECT_EQ(old[0].answer.resolutionUs, 1000);
    // One made before sessions were kept: none.
    std::istringstream withoutSessions(
        "id,utc,local_time,mode,colour,verdict,shown_ms,raw_ms,wait_ms,language,display_time,stamp_source,raw_us,"
        "stamp_resolution_us,refresh_us,presentation_flags\n1,2026-12-10T14:03:22.123Z,2026-12-10T16:03:22.123+02:00,"
        "C,yellow,reaction,245,251,2345,L,x11-property,event,250437,1,16667,vsync\n");
    old.clear();
    ASSERT_TRUE(ReadCsv(withoutSessions, &old));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].answer.rawUs, 250'437);
    EXPECT_EQ(old[0].session.id, 0);

    EXPECT_EQ(ExportCsv("missing.db", "never.csv", &error), -1);
    EXPECT_FALSE(FileExists("never.csv"));
    EXPECT_EQ(ExportCsv(kDatabaseName, "no/such/folder/out.csv", &error), -1);
}

// An export replaces its file only when it is whole, never writes through a link
// that others could have planted, and says why when it cannot be done.
TEST(History, AnExportThatCannotCompleteLeavesTheEarlierFileAndSaysWhy)
{
    Problem problem;
    std::string error;
    EXPECT_EQ(ExportCsv(kDatabaseName, "out.csv", &error), -1);
    EXPECT_NE(error.find("no history found: there is no kbr_dorin.db in " +
                         std::filesystem::current_path().string()),
              std::string::npos)
        << error;

    {
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        Answer a;
        a.mode = Mode::A;
        a.shownMs = a.rawMs = 250;
        for (int i = 0; i < 2000; ++i)  // some 200 kB of CSV: written in several pieces
            ASSERT_EQ(log->Add(a, nullptr), Problem::None);
    }
    WriteWholeFile("out.csv", "an earlier export\n");
    std::filesystem::create_directory("out.csv.new");  // in the way of the usual name beside it

    int asked = 0;
    EXPECT_EQ(ExportCsv(kDatabaseName, "out.csv", &error, [&] { return ++asked > 1000; }), -1);
    EXPECT_EQ(ReadWholeFile("out.csv"), "an earlier export\n") << "stopped half-way";
    EXPECT_EQ(ExportCsv(kDatabaseName, "out.csv", &error), 2000) << error;
    EXPECT_EQ(ReadWholeFile("out.csv").substr(0, 3), "id,");

    struct Case {
        const char* name;
        std::string target;
        std::string why;
    };
    WriteWholeFile("victim.txt", "not ours\n");
    std::filesystem::create_directory("folder.csv");
#ifdef _WIN32
    const Case cases[] = {
        {"no such folder", "no/such/folder/out.csv", "there is no folder"},
        {"a folder", "folder.csv", "it is a folder"},
    };
#else
    std::filesystem::create_directory("shared");
    ::chmod("shared", 01777);  // as /tmp: anyone may put a link there
    std::filesystem::create_symlink(std::filesystem::absolute("victim.txt"), "shared/out.csv");
    const Case cases[] = {
        {"no such folder", "no/such/folder/out.csv", "there is no folder"},
        {"a link in a folder others can write", "shared/out.csv", "a link that others could change"},
        {"a folder", "folder.csv", "it is a folder"},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_EQ(ExportCsv(kDatabaseName, c.target, &error), -1);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    EXPECT_EQ(ReadWholeFile("victim.txt"), "not ours\n");
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("out.csv.new-"), std::string::npos) << "left behind";
}

// An export writes beside its file under a fresh name of its own. A later export
// removes what one killed half-way left there, and nothing else: not a file of the
// user's named as the old working name was, not one another running export holds.
TEST(History, AnExportCleansUpOnlyWhatIsItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(KeepAnAnswer());
    WriteWholeFile("out.csv.new", "the user's own\n");
    WriteWholeFile("out.csv.new-k1ll3d", "left by a killed export\n");
    WriteWholeFile("out.csv.new-livexp", "being written by another export\n");
    WriteWholeFile("out.csv.new-toolongname", "the user's own too\n");
    {
        auto held = File::Open("out.csv.new-livexp", FileAccess::Write, FileShare::None, FileCreation::OpenExisting);
        ASSERT_TRUE(held);
        std::string error;
        EXPECT_EQ(ExportCsv(kDatabaseName, "out.csv", &error), 1) << error;
    }
    EXPECT_EQ(ReadWholeFile("out.csv.new"), "the user's own\n");
    EXPECT_EQ(ReadWholeFile("out.csv.new-toolongname"), "the user's own too\n");
    EXPECT_EQ(ReadWholeFile("out.csv.new-livexp"), "being written by another export\n");
    EXPECT_FALSE(FileExists("out.csv.new-k1ll3d")) << "a killed export's leftover";
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("out.csv", 0) == 0)
            beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"out.csv", "out.csv.new", "out.csv.new-livexp", "out.csv.new-toolongname"}));
}

// The History window counts its histograms from per-day counts that a trigger keeps;
// a database of the first schema gets them from its answers when it is opened.
TEST(History, TheCountsAgreeWithTheAnswersAlsoAfterAnUpgrade)
{
    const std::int64_t now = 1'796'911'402'123;
    const std::int64_t day = 24LL * 3600 * 1000;
    struct Row {
        Mode mode;
        Verdict verdict;
        int shown;
        std::int64_t ago;
    };
    const Row rows[] = {
        {Mode::A, Verdict::Reaction, 251, 0},          {Mode::A, Verdict::Reaction, 259, 2 * day},
        {Mode::A, Verdict::Reaction, 260, 29 * day},   {Mode::A, Verdict::Reaction, 255, 31 * day},
        {Mode::A, Verdict::FalseStart, -1, 0},         {Mode::B, Verdict::Withheld, -1, day},
        {Mode::B, Verdict::Reaction, 380, 45 * day},   {Mode::C, Verdict::Mistake, -1, 3 * day},
    };
    auto write = [&] {
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        for (const Row& r : rows) {
            Answer a;
            a.mode = r.mode;
            a.verdict = r.verdict;
            a.shownMs = r.shown;
            a.utcMillis = now - r.ago;
            ASSERT_EQ(log->Add(a, nullptr), Problem::None);
        }
    };
    auto check = [&] {
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        Summary summary;
        ASSERT_TRUE(log->ReadSummary(now, &summary));
        const ModeSummary& a = summary.modes[0];
        EXPECT_EQ(a.answers, 5);
        EXPECT_EQ(a.histogramAll, (std::map<int, int>{{250, 3}, {260, 1}}));
        EXPECT_EQ(a.histogramRecent, (std::map<int, int>{{250, 2}, {260, 1}})) << "the last 30 days";
        EXPECT_EQ(summary.modes[1].answers, 2);
        EXPECT_EQ(summary.modes[1].histogramAll, (std::map<int, int>{{380, 1}}));
        EXPECT_TRUE(summary.modes[1].histogramRecent.empty());
        EXPECT_EQ(summary.modes[2].answers, 1);
        EXPECT_TRUE(summary.modes[2].histogramAll.empty());
    };
    write();
    check();
    // As the first schema left it: no counts.
    Connection(kUndoStudies + "ALTER TABLE answer DROP COLUMN test; ALTER TABLE answer DROP COLUMN practice; ALTER TABLE series DROP COLUMN test; ALTER TABLE series DROP COLUMN stopped;"
               "DROP TRIGGER answer_counted; DROP TABLE answer_count;"
               "DROP INDEX answer_by_series; DROP INDEX answer_unlinked; DROP INDEX series_by_session; ALTER TABLE answer DROP COLUMN series; DROP TABLE setting;"
               "ALTER TABLE series DROP COLUMN session; ALTER TABLE series DROP COLUMN excluded;"
               "DROP INDEX answer_by_session; ALTER TABLE answer DROP COLUMN session; DROP TABLE session;"
               "ALTER TABLE answer DROP COLUMN raw_us; ALTER TABLE answer DROP COLUMN stamp_resolution_us;"
               "ALTER TABLE answer DROP COLUMN refresh_us; ALTER TABLE answer DROP COLUMN presentation_flags;"
               "PRAGMA user_version=1;");
    // The program's start says on the console that it brings the history up to date
    // (a large one takes seconds before the window shows); once done, nothing.
    for (const char* said : {"kbr_dorin: bringing the history kbr_dorin.db up to date (from version 1 to 8)...\n", ""}) {
        testing::internal::CaptureStderr();
        {
            CVeskDoc doc(0);
            EXPECT_TRUE(host::StartHistory(kDatabaseName, doc));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
    }
    check();
}

// A history of every earlier version, made by that version's own steps and holding
// what that version wrote (a series of ten answers of mode A and a false start after
// it), is brought up to date when it is opened: each answer kept with its times,
// linked to the series it was played in, counted, and the next answer kept too.
TEST(History, AHistoryOfEveryEarlierVersionIsBroughtUpToDate)
{
    constexpr std::int64_t t0 = 1'796'911'402'123;
    for (int version = 1; version < kSchemaVersion; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        RemoveAll(kDatabaseName);
        std::string sql;
        for (int step = 1; step <= version; ++step)
            sql += SchemaStep(step);
        sql += "PRAGMA user_version=" + std::to_string(version) + ";";
        for (int i = 0; i <= 10; ++i) {
            const std::string ms = i < 10 ? std::to_string(250 + 10 * i) : "NULL";
            sql += "INSERT INTO answer (utc_ms, utc_offset_min, mode, colour, verdict, shown_ms, raw_ms, wait_ms, "
                   "language, display_time, stamp_source) VALUES (" + std::to_string(t0 + i * 3000) + ", 120, 'A', '" +
                   (i < 10 ? "black', 'reaction', " : "', 'false start', ") + ms + ", " + ms +
                   ", 2500, 'E', 'x11-property', 'event');";
        }
        sql += "INSERT INTO series (utc_ms, utc_offset_min, mode, times, average, median, sd, best, session_record, "
               "total_record) VALUES (" + std::to_string(t0 + 9 * 3000) +
               ", 120, 'A', '250 260 270 280 290 300 310 320 330 340', 295, 295, 30.28, 1, 1, 1);";
        if (version >= 4)
            sql += "INSERT INTO session (id, utc_ms, utc_offset_min, desktop, compositor) VALUES (1, " + std::to_string(t0) +
                   ", 120, 'X11', '');"
                   "UPDATE answer SET session = 1;";
        if (version >= 5)
            sql += "UPDATE series SET session = 1; UPDATE answer SET series = 1 WHERE verdict = 'reaction';";
        Connection{sql};

        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log) << static_cast<int>(problem);
        EXPECT_EQ(Scalar("PRAGMA user_version"), std::to_string(kSchemaVersion));
        std::vector<int> raw;
        std::vector<std::int64_t> series;
        for (const StoredAnswer& row : StoredAnswers()) {
            raw.push_back(row.answer.rawMs);
            series.push_back(row.series);
        }
        EXPECT_EQ(raw, (std::vector<int>{250, 260, 270, 280, 290, 300, 310, 320, 330, 340, -1}));
        EXPECT_EQ(series, (std::vector<std::int64_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
        std::vector<KeptSession> sessions;
        ASSERT_TRUE(log->ReadSessions(&sessions));
        for (const KeptSession& kept : sessions)  // no one's: a person training alone
            EXPECT_EQ(kept.session.participant + kept.session.label + kept.session.protocol, "");
        Answer next;
        next.mode = Mode::A;
        next.verdict = Verdict::Reaction;
        next.shownMs = next.rawMs = 255;
        next.utcMillis = t0 + 60'000;
        ASSERT_EQ(log->Add(next, nullptr), Problem::None);
        Summary summary;
        ASSERT_TRUE(log->ReadSummary(t0 + 120'000, &summary));
        const ModeSummary& a = summary.modes[0];
        EXPECT_EQ(a.answers, 12);
        EXPECT_EQ(a.averages.size(), 1u);
        std::map<int, int> histogram;
        for (int ms = 250; ms <= 340; ms += 10)
            histogram[ms] = ms == 250 ? 2 : 1;
        EXPECT_EQ(a.histogramAll, histogram);
    }
}

// A study's session: its participant, label, protocol and group kept with it and with
// each of its answers; a rating keeps the session as an answer does; a session ended
// early is kept even when nothing was answered in it.
TEST(History, AStudysSessionsAndRatingsAreKeptWithTheirLabels)
{
    RemoveAll(kDatabaseName);
    constexpr std::int64_t t0 = 1'796'911'402'123;
    {
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        history::Session first{0, "X11", "", "07", "2", "Morning battery", 3,
                               {{"age", "34", "Age in years"}, {"sex", "F", "Sex as given"}}};
        log->BeginSession(first);
        Rating kss{t0, 60, "kss", "kss", 7, 2400};
        ASSERT_EQ(log->AddRating(kss), Problem::None);
        Answer a;
        a.mode = Mode::B;
        a.shownMs = a.rawMs = 312;
        a.utcMillis = t0 + 5000;
        ASSERT_EQ(log->Add(a, nullptr), Problem::None);
        ASSERT_EQ(log->EndSession(false, t0 + 9000, 60), Problem::None);
        // The next run: nothing answered, ended early.
        log->BeginSession(history::Session{0, "X11", "", "08", "", "Morning battery", 1});
        ASSERT_EQ(log->EndSession(true, t0 + 20'000, 60), Problem::None);
        // A person training alone: a run with nothing answered leaves nothing.
        log->BeginSession(history::Session{0, "X11", ""});
        ASSERT_EQ(log->EndSession(false, t0 + 30'000, 60), Problem::None);
    }
    Problem problem;
    auto log = SqliteHistory::OpenForReading(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    std::vector<KeptSession> sessions;
    ASSERT_TRUE(log->ReadSessions(&sessions));
    ASSERT_EQ(sessions.size(), 2u);
    const history::Session& first = sessions[0].session;
    EXPECT_EQ(first.participant + "/" + first.label + "/" + first.protocol, "07/2/Morning battery");
    EXPECT_EQ(first.group, 3);
    EXPECT_EQ(first.values,
              (std::vector<ParticipantValue>{{"age", "34", "Age in years"}, {"sex", "F", "Sex as given"}}));
    EXPECT_EQ(sessions[0].utcMillis, t0) << "begun with its rating";
    EXPECT_FALSE(sessions[0].endedEarly);
    EXPECT_EQ(sessions[1].session.participant, "08");
    EXPECT_EQ(sessions[1].session.label, "");
    EXPECT_TRUE(sessions[1].endedEarly);
    EXPECT_EQ(sessions[1].utcMillis, t0 + 20'000);
    std::vector<KeptRating> ratings;
    ASSERT_TRUE(log->ReadRatings(&ratings));
    ASSERT_EQ(ratings.size(), 1u);
    EXPECT_EQ(ratings[0].session, first.id);
    EXPECT_EQ(ratings[0].rating.value, 7);
    EXPECT_EQ(ratings[0].rating.rtMs, 2400);
    std::vector<StoredAnswer> answers = StoredAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].session.id, first.id);
    EXPECT_EQ(answers[0].session.participant + "/" + answers[0].session.label, "07/2");
    EXPECT_EQ(answers[0].session.group, 3);

    // The ratings' export: each with its session's labels.
    std::string error;
    ASSERT_EQ(ExportRatings(kDatabaseName, "ratings.csv", &error), 1) << error;
    EXPECT_EQ(ReadWholeFile("ratings.csv"),
              "session,participant,session_label,protocol,group,utc,local_time,name,scale,value,rt_ms\n"
              "1,07,2,Morning battery,3,2026-12-10T14:03:22.123Z,2026-12-10T15:03:22.123+01:00,kss,kss,7,2400\n");
    EXPECT_EQ(ExportRatings(kDatabaseName, "no/such/folder/r.csv", &error), -1);
}

// A protocol's session is ended early until it is ended as planned: one cut short by
// a kill (no end at all) says so, whatever was answered in it; a session with a
// participant but no protocol has no plan to fall short of.
TEST(History, AProtocolsSessionCutShortWithoutAnEndIsEndedEarly)
{
    RemoveAll(kDatabaseName);
    constexpr std::int64_t t0 = 1'796'911'402'123;
    const struct {
        const char* participant;
        const char* protocol;
        std::optional<bool> endedAs;  // nullopt: the program killed
        bool early;
    } runs[] = {
        {"07", "Battery", std::nullopt, true},
        {"08", "Battery", false, false},
        {"09", "Battery", true, true},
        {"10", "", std::nullopt, false},
    };
    for (const auto& run : runs) {
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        log->BeginSession(history::Session{0, "X11", "", run.participant, "1", run.protocol, 1});
        Answer a;
        a.shownMs = a.rawMs = 300;
        a.utcMillis = t0;
        ASSERT_EQ(log->Add(a, nullptr), Problem::None);
        if (run.endedAs) {
            ASSERT_EQ(log->EndSession(*run.endedAs, t0 + 9000, 60), Problem::None);
        }
    }
    Problem problem;
    auto log = SqliteHistory::OpenForReading(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    std::vector<KeptSession> sessions;
    ASSERT_TRUE(log->ReadSessions(&sessions));
    ASSERT_EQ(sessions.size(), std::size(runs));
    for (std::size_t i = 0; i < sessions.size(); ++i)
        EXPECT_EQ(sessions[i].endedEarly, runs[i].early) << sessions[i].session.participant;
}

// The History window says how the times of each mode's latest session were taken:
// the desktop it ran on and what its answers were timed by, counted over that
// session's answers of that mode alone.
TEST(History, EachModeTellsHowItsLatestSessionsTimesWereTaken)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    auto add = [&](Mode mode, const char* onset, Verdict verdict = Verdict::Reaction, int refreshUs = 0) {
        Answer a;
        a.mode = mode;
        a.verdict = verdict;
        a.utcMillis = 1'796'911'402'123;
        const bool timed = verdict == Verdict::Reaction || verdict == Verdict::Mistake;
        a.shownMs = a.rawMs = timed ? 250 : -1;
        a.rawUs = timed ? 250'000 : -1;
        a.displayTime = onset;
        a.stampSource = "event";
        a.refreshUs = refreshUs;
        ASSERT_EQ(log->Add(a, nullptr), Problem::None);
    };
    add(Mode::A, "x11-property");  // kept before sessions were
    log->BeginSession({0, "X11", ""});
    add(Mode::A, "x11-property");
    add(Mode::B, "x11-property");
    {
        Answer withheld;  // a green square let pass: the timer's time, no press
        withheld.mode = Mode::B;
        withheld.verdict = Verdict::Withheld;
        withheld.rawMs = 1000;
        withheld.rawUs = 1'000'000;
        withheld.displayTime = "drawn";
        withheld.stampSource = "timer";
        ASSERT_EQ(log->Add(withheld, nullptr), Problem::None);
    }
    log.reset();  // the program ends; the next run is on another desktop
    log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    log->BeginSession({0, "X11", "Mutter"});
    for (int i = 0; i < 3; ++i)
        add(Mode::A, "wm-drawn", Verdict::Reaction, 16'667);
    add(Mode::A, "wm-frame-drawn", Verdict::Mistake);
    add(Mode::A, "none", Verdict::FalseStart);  // nothing timed
    add(Mode::A, "drawn", Verdict::Withheld);

    Summary summary;
    ASSERT_TRUE(log->ReadSummary(1'796'911'402'123, &summary));
    ASSERT_TRUE(summary.modes[0].timing);
    const TimingTally& a = *summary.modes[0].timing;
    EXPECT_EQ(a.session.id, 2);
    EXPECT_EQ(a.session.compositor, "Mutter");
    EXPECT_EQ(a.timed, 4) << "the false start and the withheld answer had no time";
    EXPECT_EQ(a.displayTime, "wm-drawn");
    EXPECT_EQ(a.refreshUs, 16'667);
    EXPECT_EQ(a.guessed, 1);
    EXPECT_EQ(a.guess, Guess::LateReport);
    ASSERT_TRUE(summary.modes[1].timing) << "mode B's latest session is the first";
    EXPECT_EQ(summary.modes[1].timing->session.id, 1);
    EXPECT_EQ(summary.modes[1].timing->session.desktop, "X11");
    EXPECT_EQ(summary.modes[1].timing->guessed, 0);
    EXPECT_EQ(summary.modes[1].timing->timed, 1) << "the withheld answer was not timed from a press";
    EXPECT_FALSE(summary.modes[2].timing) << "nothing played in mode C";
}

// The BIDS export writes a new or empty folder whole, and leaves anything else alone.
TEST(History, ABidsExportWritesOnlyANewOrEmptyFolder)
{
    std::string error;
    EXPECT_EQ(ExportBids(kDatabaseName, "ds", "01", "2.8.0", &error), -1);
    EXPECT_NE(error.find("no history found"), std::string::npos) << error;
    {
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        log->BeginSession({0, "X11", ""});
        Answer a;
        a.shownMs = a.rawMs = 250;
        a.rawUs = 250'000;
        ASSERT_EQ(log->Add(a, nullptr), Problem::None);
    }
    EXPECT_EQ(ExportBids(kDatabaseName, "ds", "sub-01", "2.8.0", &error), -1) << "a label is letters and digits";
    EXPECT_FALSE(std::filesystem::exists("ds"));

    std::filesystem::create_directory("empty");
    EXPECT_EQ(ExportBids(kDatabaseName, "empty/", "p7", "2.8.0", &error), 1) << error;
    EXPECT_TRUE(std::filesystem::exists("empty/sub-p7/beh/sub-p7_task-simple_run-1_beh.tsv"));

    std::filesystem::create_directory("used");
    std::ofstream("used/mine.txt") << "keep";
    EXPECT_EQ(ExportBids(kDatabaseName, "used", "01", "2.8.0", &error), -1);
    EXPECT_NE(error.find("is neither an empty folder nor a dataset this program wrote"), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile("used/mine.txt"), "keep");
    EXPECT_FALSE(std::filesystem::exists("used/dataset_description.json"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.find("partial") != std::string::npos; }),
              0) << "nothing half-written left behind";
}

// The dataset is built under a working name of its own: a link another user planted
// at a name it could take is never written through, a folder of the user's own by
// such a name is never removed, no missing folder is made on the way to the target,
// and a participant's label given empty is refused, not replaced.
// Two machines' histories in one dataset: the second adds its participants, and its
// new sessions of a participant the dataset holds; a third history's export of
// sessions the dataset holds is refused, naming them, and the dataset stays as it
// was; the second history exported again adds nothing and changes nothing.
TEST(History, ABidsExportAddsAnotherHistorysParticipantsAndRefusesAClash)
{
    using kept::KeepSessions;
    KeepSessions("one.db", {{0, "X11", "", "07", "1", "Battery", 1, {{"age", "30", "Age in years"}}}, {0, "X11", ""}});
    KeepSessions("two.db", {{0, "X11", "", "08", "1", "Battery", 2, {{"sex", "F", "Sex"}}}, {0, "X11", "", "07", "2", "Battery", 1}});
    KeepSessions("three.db", {{0, "X11", "", "08", "1", "Battery", 2}, {0, "X11", "", "07", "2", "Battery", 1}});
    std::filesystem::remove_all("ds");
    std::string error;
    ASSERT_EQ(ExportBids("one.db", "ds", "m1", "2.8.0", &error), 2) << error;
    ASSERT_EQ(ExportBids("two.db", "ds", "m2", "2.8.0", &error), 2) << error;
    for (const char* file : {"sub-07/ses-1/beh/sub-07_ses-1_task-simple_run-1_beh.tsv",
                             "sub-07/ses-1/beh/sub-07_ses-1_task-rating_run-1_beh.tsv",
                             "sub-07/ses-2/beh/sub-07_ses-2_task-simple_run-1_beh.tsv",
                             "sub-08/ses-1/beh/sub-08_ses-1_task-rating_run-1_beh.json",
                             "sub-m1/beh/sub-m1_task-simple_run-1_beh.tsv"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("ds") / file)) << file;
    EXPECT_EQ(ReadWholeFile("ds/participants.tsv"),
              "participant_id\tage\tsex\nsub-07\t30\tn/a\nsub-m1\tn/a\tn/a\nsub-08\tn/a\tF\n");
    EXPECT_NE(ReadWholeFile("ds/participants.json").find("\"sex\": {\"Description\": \"Sex\"}"), std::string::npos);
    const std::string sessions = ReadWholeFile("ds/sub-07/sub-07_sessions.tsv");
    EXPECT_EQ(sessions.substr(0, sessions.find('\n')), "session_id\tacq_time\tprotocol\tgroup\tended_early");
    EXPECT_NE(sessions.find("\nses-1\t"), std::string::npos) << sessions;
    EXPECT_NE(sessions.find("\nses-2\t"), std::string::npos) << sessions;

    auto snapshot = [] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("ds"))
            files[entry.path().generic_string()] = entry.is_regular_file() ? ReadWholeFile(entry.path().string()) : "";
        return files;
    };
    const auto before = snapshot();
    EXPECT_EQ(ExportBids("three.db", "ds", "m3", "2.8.0", &error), -1);
    EXPECT_EQ(error, "ds holds sub-07 ses-2, sub-08 ses-1 already, from another history; nothing was added");
    EXPECT_EQ(snapshot(), before) << "the dataset as it was";
    EXPECT_EQ(ExportBids("two.db", "ds", "m2", "2.8.0", &error), 0) << error;
    EXPECT_EQ(snapshot(), before) << "nothing new: nothing touched";
}

TEST(History, ABidsExportWritesOnlyWhatItMadeItself)
{
    ASSERT_NO_FATAL_FAILURE(KeepAnAnswer());
    namespace fs = std::filesystem;
    std::string error;
    fs::create_directory(".mine.partial");
    std::ofstream(".mine.partial/notes.txt") << "keep";
#ifndef _WIN32
    fs::create_directory("victim");
    std::ofstream("victim/README") << "the victim's";
    fs::create_directory_symlink("victim", ".ds.partial");
    EXPECT_EQ(ExportBids(kDatabaseName, "ds", "01", "2.8.0", &error), 1) << error;
    EXPECT_EQ(ReadWholeFile("victim/README"), "the victim's");
    std::vector<std::string> inVictim;
    for (const auto& entry : fs::directory_iterator("victim"))
        inVictim.push_back(entry.path().filename().string());
    EXPECT_EQ(inVictim, std::vector<std::string>{"README"}) << "nothing written through the link";
    EXPECT_TRUE(fs::is_symlink(".ds.partial")) << "another's link is left as it was";
    EXPECT_TRUE(fs::is_regular_file("ds/dataset_description.json"));
#endif
    EXPECT_EQ(ExportBids(kDatabaseName, "mine", "01", "2.8.0", &error), 1) << error;
    EXPECT_EQ(ReadWholeFile(".mine.partial/notes.txt"), "keep");

    struct Refused {
        const char* what;
        const char* target;
        std::optional<std::string> label;
        const char* said;
        const char* naming;
    } refused[] = {
        {"a missing folder on the way", "no/such/ds", std::nullopt, "there is no folder", "such"},
        {"an empty label", "empty-label", std::string(), "the participant label '' is not 1 to 32 letters and digits", ""},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(ExportBids(kDatabaseName, r.target, r.label, "2.8.0", &error), -1) << r.what;
        EXPECT_NE(error.find(r.said), std::string::npos) << r.what << ": " << error;
        EXPECT_NE(error.find(r.naming), std::string::npos) << r.what << ": " << error;
    }
    EXPECT_FALSE(fs::exists("no")) << "no folder made on the way";
    EXPECT_FALSE(fs::exists("empty-label"));
}

#ifndef _WIN32
// An older history is exported through an up-to-date copy in the temporary folder,
// which the export removes; copies that killed exports left there (their process
// gone) are removed by the next, and a running one's is not.
TEST(History, ACopyAKilledExportLeftIsRemovedByTheNext)
{
    ASSERT_NO_FATAL_FAILURE(KeepAnAnswer());
    Connection(kUndoStudies + "PRAGMA user_version=6;");
    namespace fs = std::filesystem;
    fs::create_directory("tmp");
    const std::string tmp = fs::absolute("tmp").string(), old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const pid_t gone = fork();
    if (gone == 0)
        std::_Exit(0);
    ::waitpid(gone, nullptr, 0);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string dead = "tmp/kbr_dorin-history-" + std::string(host) + "-" + std::to_string(gone) + "-42";
    const std::string live = "tmp/kbr_dorin-history-" + std::string(host) + "-" + std::to_string(::getpid()) + "-42";
    for (const std::string& folder : {dead, live, std::string("tmp/kbr_dorin-history-mine")}) {
        fs::create_directory(folder);
        WriteWholeFile(folder + "/history.db", "a copy");
    }
    std::string error;
    EXPECT_EQ(ExportCsv(kDatabaseName, "answers.csv", &error), 1) << error;
    if (old.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", old.c_str(), 1);
    EXPECT_FALSE(fs::exists(dead)) << "left by a process that is gone";
    EXPECT_TRUE(fs::exists(live)) << "a running export's";
    EXPECT_TRUE(fs::exists("tmp/kbr_dorin-history-mine")) << "not of this program's making";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator("tmp"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 2u) << "the export's own copy removed";
}

// An export reads the history as it is and never writes it: one of an earlier
// version marked read-only, and one in a folder that may not be written, give all
// three exports (through a copy of their own), and the history stays byte for byte.
TEST(History, ExportsNeedNoWriteAccessAndWriteNothing)
{
    {
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        log->BeginSession({0, "X11", ""});
        Series series;
        series.mode = Mode::A;
        for (int i = 0; i < 10; ++i) {
            Answer a;
            a.shownMs = a.rawMs = 250 + i;
            a.rawUs = a.rawMs * 1000LL;
            a.utcMillis = 1'796'911'402'123 + i;
            series.times.push_back(a.shownMs);
            series.utcMillis = a.utcMillis;
            Summarize(series);
            ASSERT_EQ(log->Add(a, i == 9 ? &series : nullptr), Problem::None);
        }
    }
    const std::string older = kUndoStudies + "ALTER TABLE answer DROP COLUMN test; ALTER TABLE answer DROP COLUMN practice;"
                              "ALTER TABLE series DROP COLUMN test; ALTER TABLE series DROP COLUMN stopped;"
                              "PRAGMA user_version=5;";
    struct Case {
        const char* what;
        bool earlier;
        mode_t file, folder;
    } cases[] = {
        {"an earlier version, marked read-only", true, 0444, 0755},
        {"in a folder that may not be written", false, 0644, 0555},
    };
    std::filesystem::create_directory("out");
    ::chmod("out", 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(".", 0755);
        ::chmod(kDatabaseName, 0644);
        if (c.earlier)
            Connection{older};
        std::filesystem::remove_all("out");
        std::filesystem::create_directory("out");
        ::chmod("out", 0777);
        const std::string version = Scalar("PRAGMA user_version");
        const std::string before = ReadWholeFile(kDatabaseName);
        ::chmod(kDatabaseName, c.file);
        ::chmod(".", c.folder);
        // Root may write anything, so the exports take an ordinary user's rights.
        EXPECT_EXIT(
            {
                if (!BecomeNobody())
                    std::_Exit(9);
                std::string error;
                const int answers = ExportCsv(kDatabaseName, "out/answers.csv", &error);
                const int measures = measures::ExportMeasures(kDatabaseName, "out/measures.csv", &error);
                const int dataset = ExportBids(kDatabaseName, "out/ds", "01", "2.8.0", &error);
                std::fputs(error.c_str(), stderr);
                std::_Exit(answers != 10 ? 1 : measures != 2 ? 2 : dataset != 10 ? 3 : 0);
            },
            testing::ExitedWithCode(0), "");
        ::chmod(".", 0755);
        EXPECT_EQ(ReadWholeFile(kDatabaseName), before) << "the history as it was";
        EXPECT_EQ(Scalar("PRAGMA user_version"), version);
        EXPECT_TRUE(std::filesystem::exists("out/ds/dataset_description.json"));
    }
    ::chmod(kDatabaseName, 0644);
    ::chmod(".", 0700);
}
#endif

// Both exports go to the names a user gives in any of the program's languages
// (UTF-8 in the program, whatever the system's own encoding of names).
TEST(History, ExportsGoWhereANameInAnyLanguageSays)
{
    ASSERT_NO_FATAL_FAILURE(KeepAnAnswer());
    const std::string folder = "Žydrūnė istorija", csv = folder + "/atsakymai ąčę.csv", bids = folder + "/BIDS šiandien";
    const auto path = [](const std::string& name) { return std::filesystem::path(std::u8string(name.begin(), name.end())); };
    std::filesystem::create_directory(path(folder));
    std::string error;
    EXPECT_EQ(ExportCsv(kDatabaseName, csv, &error), 1) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(path(csv)));
    EXPECT_EQ(ExportBids(kDatabaseName, bids, "01", "2.8.0", &error), 1) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(path(bids + "/dataset_description.json")));
    std::vector<std::filesystem::path> there;
    for (const auto& entry : std::filesystem::directory_iterator(path(folder)))
        there.push_back(entry.path().filename());
    EXPECT_EQ(there.size(), 2u) << "nothing under another name";
}

// A series knows its session and an answer its series, also in a history kept
// before they did; an excluded session or series is kept, read back with its mark,
// and left out of the counts and the charts until the mark is taken away.
TEST(History, AnExcludedSessionOrSeriesIsKeptButNotCounted)
{
    const std::int64_t t0 = 1'796'911'402'123;
    std::int64_t t = t0;
    auto play = [&](SqliteHistory& log, int series, bool falseStartAfter) {
        for (int s = 0; s < series; ++s) {
            Series done;
            done.mode = Mode::A;
            for (int i = 0; i < 10; ++i) {
                Answer a;
                a.shownMs = a.rawMs = 250 + i;
                a.utcMillis = ++t;
                done.times.push_back(a.shownMs);
                done.utcMillis = a.utcMillis;
                Summarize(done);
                ASSERT_EQ(log.Add(a, i == 9 ? &done : nullptr), Problem::None);
            }
        }
        if (falseStartAfter) {
            Answer a;
            a.verdict = Verdict::FalseStart;
            a.utcMillis = ++t;
            ASSERT_EQ(log.Add(a, nullptr), Problem::None);
        }
    };
    Problem problem;
    {
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        log->BeginSession({0, "X11", ""});
        play(*log, 2, true);  // series 1 and 2, then a false start of no series yet
    }
    {
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        log->BeginSession({0, "X11", "picom"});
        play(*log, 1, false);  // series 3, in session 2
    }
    auto seriesOf = [] {
        std::vector<std::int64_t> ids;
        for (const StoredAnswer& row : StoredAnswers())
            ids.push_back(row.series);
        return ids;
    };
    std::vector<std::int64_t> expected(10, 1);
    expected.insert(expected.end(), 10, 2);
    expected.push_back(0);
    expected.insert(expected.end(), 10, 3);
    EXPECT_EQ(seriesOf(), expected);
    EXPECT_EQ(Scalar("SELECT group_concat(session) FROM series"), "1,1,2");

    // As the history was kept before: no series linked, nothing excluded.
    Connection(kUndoStudies + "ALTER TABLE answer DROP COLUMN test; ALTER TABLE answer DROP COLUMN practice; ALTER TABLE series DROP COLUMN test; ALTER TABLE series DROP COLUMN stopped;"
               "DROP TRIGGER answer_counted; DROP INDEX answer_by_series; DROP INDEX answer_unlinked; DROP INDEX series_by_session; ALTER TABLE answer DROP COLUMN series;"
               "DROP TABLE setting; ALTER TABLE series DROP COLUMN session; ALTER TABLE series DROP COLUMN excluded;"
               "ALTER TABLE session DROP COLUMN excluded;"
               "CREATE TRIGGER answer_counted AFTER INSERT ON answer BEGIN"
               "  INSERT INTO answer_count VALUES (new.mode, new.verdict, new.utc_ms / 86400000,"
               "  coalesce(new.shown_ms / 10, -1), 1) ON CONFLICT DO UPDATE SET n = n + 1; END;"
               "PRAGMA user_version=4;");
    {
        // Read from the command line before this version ever started: read as it
        // is, through a copy brought up to date, also while another program holds it.
        Connection holder("BEGIN EXCLUSIVE;");
        EXPECT_TRUE(SqliteHistory::OpenForReading(kDatabaseName, &problem)) << static_cast<int>(problem);
    }
    std::string error;
    EXPECT_EQ(ExportCsv(kDatabaseName, "out.csv", &error), 31) << error;
    EXPECT_EQ(Scalar("PRAGMA user_version"), "4") << "an export writes nothing";
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    EXPECT_EQ(seriesOf(), expected) << "linked as the history is brought up to date";
    EXPECT_EQ(Scalar("SELECT group_concat(session) FROM series"), "1,1,2");

    using Unit = SqliteHistory::Unit;
    struct Case {
        const char* what;
        std::vector<std::pair<Unit, std::int64_t>> excluded;
        std::vector<int> seriesLeft;  // each series' first time: 250 for all, so by count
        int answersLeft;
        int excludedRead;
    };
    const Case cases[] = {
        {"nothing", {}, {1, 2, 3}, 31, 0},
        {"the second series", {{Unit::Series, 2}}, {1, 3}, 21, 10},
        {"the first session", {{Unit::Session, 1}}, {3}, 10, 21},
        {"the second session", {{Unit::Session, 2}}, {1, 2}, 21, 10},
        {"a series and the other session", {{Unit::Series, 1}, {Unit::Session, 2}}, {2}, 11, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [unit, id] : c.excluded)
            ASSERT_EQ(log->Exclude(unit, id, true), Problem::None);
        Summary summary;
        ASSERT_TRUE(log->ReadSummary(t, &summary));
        const ModeSummary& a = summary.modes[0];
        EXPECT_EQ(a.averages.size(), c.seriesLeft.size());
        EXPECT_EQ(a.excludedSeries, 3 - static_cast<int>(c.seriesLeft.size()));
        EXPECT_EQ(a.answers, c.answersLeft);
        int counted = 0;
        for (const auto& [bucket, n] : a.histogramAll)
            counted += n;
        EXPECT_EQ(counted, 10 * static_cast<int>(c.seriesLeft.size()));
        const auto rows = StoredAnswers();
        EXPECT_EQ(rows.size(), 31u) << "kept all the same";
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const StoredAnswer& r) { return r.excluded; }),
                  c.excludedRead);
        int read = 0;
        AnswerQuery counting;
        counting.excludedToo = false;
        log->ReadAnswers(counting, [&](const StoredAnswer&) { return ++read, true; });
        EXPECT_EQ(read, c.answersLeft);
        for (const auto& [unit, id] : c.excluded)
            ASSERT_EQ(log->Exclude(unit, id, false), Problem::None);
    }
    EXPECT_EQ(log->Exclude(Unit::Series, 4, true), Problem::Other) << "no such series";
    EXPECT_EQ(log->Exclude(Unit::Session, 3, true), Problem::Other) << "no such session";

    // An answer kept in a session already excluded does not count either.
    log->BeginSession({0, "X11", ""});
    ASSERT_EQ(log->Exclude(Unit::Session, 1, true), Problem::None);
    play(*log, 0, true);  // opens session 3
    ASSERT_EQ(log->Exclude(Unit::Session, 3, true), Problem::None);
    play(*log, 0, true);
    Summary summary;
    ASSERT_TRUE(log->ReadSummary(t, &summary));
    EXPECT_EQ(summary.modes[0].answers, 10);

    EXPECT_FALSE(log->Setting("participant"));
    ASSERT_EQ(log->SetSetting("participant", "07"), Problem::None);
    ASSERT_EQ(log->SetSetting("participant", "s12"), Problem::None);
    EXPECT_EQ(log->Setting("participant"), "s12");
}
