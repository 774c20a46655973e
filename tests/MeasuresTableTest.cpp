// The History window's measures per period and its session table, read from a
// known history and set against figures worked out by hand.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "history/measures/MeasuresTable.h"
#include "history/sessions/SessionTable.h"
#include "history/sqlite/SqliteHistory.h"
#include "support/KeptRuns.h"
#include "support/ScratchDir.h"

using namespace history;
using namespace history::measures;
using namespace kept;

namespace {

// A CSV file's rows as fields (none has a comma of its own), and a field by its
// column's name.
struct CsvRows {
    std::vector<std::vector<std::string>> rows;
    explicit CsvRows(const char* path)
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream cells(line + ",");
            for (std::string f; std::getline(cells, f, ',');)
                fields.push_back(f);
            rows.push_back(fields);
        }
    }
    std::string At(std::size_t row, const char* column) const
    {
        const std::vector<std::string>& header = rows[0];
        const auto found = std::find(header.begin(), header.end(), column);
        return found == header.end() || row >= rows.size() || rows[row].size() != header.size()
                   ? std::string("(no ") + column + ")"
                   : rows[row][static_cast<std::size_t>(found - header.begin())];
    }
};
// A field expected in a row of it.
struct Expect {
    std::size_t row;
    const char* column;
    const char* value;
};

std::string ValueOf(const Table& table, const std::string& name, bool before = false)
{
    for (const TableRow& row : table.rows)
        if (row.name == name)
            return before ? row.before : row.value;
    return "(no row " + name + ")";
}

}  // namespace

// Four runs of mode A: 10 days ago 300, 330, 340 ms and a false start; 2 days ago
// 280, 290, 300, 310; an hour ago 250, 270 and a false start; then one excluded (a
// cat on the keyboard: 100, 100). The last session is the third, the one before it
// the second: median 260 against 295. The last 7 days hold the second and third
// (median of 250 270 280 290 300 310: 285; 1 error of 7 answers), the 7 before them
// the first (median 330; 1 of 4). The last 30 days and all time hold all three
// (median of 250 270 280 290 300 300 310 330 340: 300) and nothing before them.
TEST(MeasuresTable, EachPeriodIsSetAgainstThePeriodBefore)
{
    KeepRun(kNow - 10 * kDay, {A(300), A(330), kFalseStart, A(340)});
    KeepRun(kNow - 2 * kDay, {A(280), A(290), A(300), A(310)});
    KeepRun(kNow - 3600'000, {A(250), kFalseStart, A(270)});
    KeepRun(kNow - 60'000, {A(100), A(100)});
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Session, 4, true), Problem::None);

    struct Case {
        Period period;
        int now, before;  // answers
        double median, medianBefore;
        const char* errors;
        const char* comparison;
    };
    const Case cases[] = {
        {Period::LastSession, 3, 4, 260, 295, "1 of 3 (33.3 %)",
         "Against the period before: faster by 35 ms, more mistakes."},
        {Period::LastWeek, 7, 4, 285, 330, "1 of 7 (14.3 %)",
         "Against the period before: faster by 45 ms, fewer mistakes."},
        {Period::LastMonth, 11, 0, 300, 0, "2 of 11 (18.2 %)",
         "Nothing to compare with: no answers in the period before."},
        {Period::AllTime, 11, 0, 300, 0, "2 of 11 (18.2 %)",
         "Nothing to compare with: no answers in the period before."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.period));
        PeriodMeasures answers;
        ASSERT_TRUE(ReadPeriod(*log, Mode::A, c.period, kNow, &answers));
        const Measures &now = answers.now, &before = answers.before;
        EXPECT_EQ(now.answers, c.now);
        EXPECT_EQ(before.answers, c.before);
        EXPECT_DOUBLE_EQ(now.times.median, c.median);
        EXPECT_DOUBLE_EQ(before.times.median, c.medianBefore);
        const Table table = MakeTable(now, answers.hasBefore ? &before : nullptr, 'E');
        EXPECT_EQ(ValueOf(table, "Errors, all kinds"), c.errors);
        EXPECT_EQ(table.comparison, c.comparison);
    }
    PeriodMeasures week;
    ASSERT_TRUE(ReadPeriod(*log, Mode::A, Period::LastWeek, kNow, &week));
    const Measures &now = week.now, &before = week.before;
    const Table lt = MakeTable(now, &before, 'L');
    EXPECT_EQ(lt.comparison, "Palyginti su ankstesniu laikotarpiu: greičiau 45 ms, mažiau klaidų.");
    const Table en = MakeTable(now, &before, 'E');
    EXPECT_EQ(ValueOf(en, "Median"), "285.0 ms");
    EXPECT_EQ(ValueOf(en, "Median", true), "330.0 ms");
    EXPECT_EQ(ValueOf(en, "Fastest"), "250.0 ms");
    EXPECT_EQ(ValueOf(en, "False starts", true), "1");
    EXPECT_EQ(Compare(now, now, 'E'), "Against the period before: as fast, as many mistakes.");
    PeriodMeasures none;
    ASSERT_TRUE(ReadPeriod(*log, Mode::B, Period::LastSession, kNow, &none));
    EXPECT_EQ(none.now.answers, 0);
    EXPECT_EQ(MakeTable(none.now, nullptr, 'E').comparison, "No answers in this period.");
}

// Each mode lists its own measures: go/no-go its kinds of error and d', two-choice
// its accuracy with the inverse efficiency beside it, and by hand.
TEST(MeasuresTable, EachModeListsItsOwnMeasures)
{
    const std::vector<Answer> none;
    auto names = [](Mode mode) {
        Measures m;
        m.mode = mode;
        std::vector<std::string> list;
        for (const TableRow& row : MakeTable(m, nullptr, 'E').rows)
            list.push_back(row.name);
        return list;
    };
    const std::vector<std::string> common = {"Reactions",       "Median",         "Mean",
                                             "Standard deviation", "Coefficient of variation", "Fastest",
                                             "10th percentile", "90th percentile", "Anticipations (< 100 ms)",
                                             "Slow answers (≥ 500 ms)", "False starts"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = common;
        all.insert(all.end(), more.begin(), more.end());
        all.push_back("Errors, all kinds");
        return all;
    };
    EXPECT_EQ(names(Mode::A), with({}));
    EXPECT_EQ(names(Mode::B), with({"Hits (red answered)", "Omissions (red let pass)", "Commissions (green answered)",
                                "Hit rate", "False-alarm rate", "Sensitivity d′", "Median of hits"}));
    EXPECT_EQ(names(Mode::C), with({"Accuracy", "Inverse efficiency (median correct / accuracy)",
                                "Median of correct answers", "Median of errors", "Median correct, left hand",
                                "Median correct, right hand", "Errors, left / right hand"}));
    // Go/no-go: 2 of 3 red answered, 1 of 2 green: d' = z(2/3) - z(1/2) = 0.430727.
    KeepRun(kNow, {{Mode::B, "red", Verdict::Reaction, 300}, {Mode::B, "red", Verdict::Reaction, 340},
               {Mode::B, "red", Verdict::Withheld, -1}, {Mode::B, "green", Verdict::Mistake, 280},
               {Mode::B, "green", Verdict::Withheld, -1}});
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    PeriodMeasures b;
    ASSERT_TRUE(ReadPeriod(*log, Mode::B, Period::AllTime, kNow, &b));
    const Table table = MakeTable(b.now, nullptr, 'E');
    EXPECT_EQ(ValueOf(table, "Sensitivity d′"), "0.43");
    EXPECT_EQ(ValueOf(table, "Hit rate"), "66.7 %");
    EXPECT_EQ(ValueOf(table, "Median of hits"), "320.0 ms");
    EXPECT_EQ(ValueOf(table, "Errors, all kinds"), "2 of 5 (40.0 %)") << "an omission and a commission";
}

// The measures of each session and series as CSV: the session's row without its
// series excluded on their own, each series' row after it, marks kept. By hand: the
// first series 200..290 (median and mean 245, sd sqrt(8250 / 9) = 30.277), the
// second 300..390; the go/no-go run: one hit, one commission (each rate 1 of 1, taken
// as 1/2: d' = 0).
TEST(MeasuresTable, EachSessionAndSeriesIsARowOfTheMeasuresExport)
{
    KeepMarkedRuns();
    std::string error;
    ASSERT_EQ(ExportMeasures(kDatabaseName, "measures.csv", &error), 4) << error;
    const CsvRows csv("measures.csv");
    ASSERT_EQ(csv.rows.size(), 5u);
    const Expect expected[] = {
        {1, "level", "session"},  {1, "session", "1"},          {1, "mode", "A"},
        {1, "start", "2026-12-09T16:03:22.123+02:00"},            {1, "excluded", "0"},
        {1, "answers", "11"},     {1, "reactions", "10"},       {1, "median_ms", "245.000"},
        {1, "false_starts", "1"}, {1, "errors", "1"},           {1, "hits", ""},
        {2, "level", "series"},   {2, "series", "1"},           {2, "sd_ms", "30.277"},
        {2, "mean_ms", "245.000"}, {2, "excluded", "0"},        {3, "series", "2"},
        {3, "median_ms", "345.000"}, {3, "excluded", "1"},      {4, "level", "session"},
        {4, "mode", "B"},         {4, "excluded", "1"},         {4, "hits", "1"},
        {4, "commissions", "1"},  {4, "omissions", "0"},        {4, "hit_rate", "1.0000"},
        {4, "false_alarm_rate", "1.0000"}, {4, "d_prime", "0.0000"}, {4, "hit_median_ms", "300.000"},
        {4, "accuracy", ""},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(csv.At(e.row, e.column), e.value) << "row " << e.row << ", " << e.column;
    EXPECT_EQ(ExportMeasures("missing.db", "never.csv", &error), -1);
}

namespace {

struct Trial {
    Verdict verdict;
    double ms;  // -1: none
    bool practice = false;
};

struct Test {
    std::vector<Trial> trials;
    bool stopped;
};

// Keeps PVT-Bs, their trials and each test, whole or stopped, as one run of the
// program, the first trial at utc.
void KeepPvt(std::int64_t utc, const std::vector<Test>& tests)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    log->BeginSession({0, "X11", ""});
    for (const Test& t : tests) {
        for (const Trial& trial : t.trials) {
            Answer a;
            a.utcMillis = utc;
            utc += 3000;
            a.utcOffsetMinutes = 120;
            a.mode = Mode::Pvt;
            a.colour = trial.verdict == Verdict::FalseStart ? "" : "red";
            a.verdict = trial.verdict;
            a.rawUs = trial.ms < 0 ? -1 : static_cast<std::int64_t>(trial.ms * 1000);
            a.rawMs = a.rawUs < 0 ? -1 : static_cast<int>(a.rawUs / 1000);
            a.resolutionUs = 1;
            a.test = "PVT-B";
            a.practice = trial.practice;
            ASSERT_EQ(log->Add(a, nullptr), Problem::None);
        }
        Series test;
        test.utcMillis = utc;
        test.mode = Mode::Pvt;
        test.test = "PVT-B";
        test.stopped = t.stopped;
        ASSERT_EQ(log->AddSeries(test), Problem::None);
    }
}

}  // namespace

// The PVT's measures are its own scores, of whole tests only. A PVT-B of 12 valid
// responses (250.5 to 700 ms), 2 timeouts and a false start, after a practice trial:
// median (300 + 360) / 2 = 330, mean 4680.5 / 12 = 390.04, 6 slow responses (355 ms
// and slower, three of them under 500) and the 2 timeouts are 8 lapses, performance
// 1 - (8 + 1) / (14 + 1) = 40 %, a tenth of 12 is one: fastest 250.5 ms, slowest
// 1/RT 1000 / 700 = 1.43 /s, mean 1/RT 2.87 /s. A test stopped after three fast answers is counted and
// left out. A day later a whole test of 250..340 ms: median 295, no lapse.
TEST(MeasuresTable, ThePvtIsScoredByItsOwnRulesOfWholeTestsOnly)
{
    const Verdict R = Verdict::Reaction, L = Verdict::Lapse;
    KeepPvt(kNow - kDay, {{{{R, 900, true}, {R, 250.5}, {R, 260}, {R, 270}, {Verdict::FalseStart, 40}, {R, 280},
                            {R, 290}, {R, 300}, {L, 360}, {L, 400}, {Verdict::Timeout, -1}, {L, 450}, {L, 520},
                            {L, 600}, {Verdict::Timeout, -1}, {L, 700}},
                           false},
                          {{{R, 150}, {R, 160}, {R, 170}}, true}});
    std::vector<Trial> second;
    for (int ms = 250; ms < 350; ms += 10)
        second.push_back({R, static_cast<double>(ms)});
    KeepPvt(kNow, {{second, false}});

    Problem problem;
    auto log = SqliteHistory::OpenForReading(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    PeriodMeasures session;
    ASSERT_TRUE(ReadPeriod(*log, Mode::Pvt, Period::LastSession, kNow, &session));
    ASSERT_TRUE(session.hasBefore);
    const Table table = MakeTable(session.now, &session.before, 'E');
    struct Row {
        const char* name;
        const char* now;
        const char* before;
    };
    const Row rows[] = {
        {"PVT-B: tests, whole / stopped (left out)", "1 / 0", "1 / 1"},
        {"PVT-B: valid responses", "10", "12"},
        {"PVT-B: median RT", "295.0 ms", "330.0 ms"},
        {"PVT-B: mean RT", "295.0 ms", "390.0 ms"},
        {"PVT-B: mean speed 1/RT", "3.42 /s", "2.87 /s"},
        {"PVT-B: fastest 10 % RT", "250.0 ms", "250.5 ms"},
        {"PVT-B: slowest 10 % 1/RT", "2.94 /s", "1.43 /s"},
        {"PVT-B: lapses (≥ 355 ms, timeouts included)", "0", "8"},
        {"PVT-B: false starts", "0", "1"},
        {"PVT-B: no response in 30 s", "0", "2"},
        {"PVT-B: performance score", "100.0 %", "40.0 %"},
    };
    ASSERT_EQ(table.rows.size(), std::size(rows)) << "the rows of the PVT-B alone";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(table.rows[i].name, rows[i].name);
        EXPECT_EQ(table.rows[i].value, rows[i].now) << rows[i].name;
        EXPECT_EQ(table.rows[i].before, rows[i].before) << rows[i].name;
    }
    EXPECT_EQ(table.comparison,
              "Against the period before: PVT-B: faster by 35 ms, fewer lapses and false starts.");
    EXPECT_EQ(MakeTable(session.before, nullptr, 'L').rows[7].name,
              "PVT-B: praleidimai (≥ 355 ms, ir neatsakyti)");

    // The Sessions page: the day's two tests, one stopped, and the whole one's median.
    std::vector<sessions::SessionRow> sessionRows;
    ASSERT_TRUE(sessions::ReadSessions(*log, &sessionRows));
    ASSERT_EQ(sessionRows.size(), 2u);
    EXPECT_EQ(sessions::Cells(sessionRows[1], 'E'),
              (std::vector<std::string>{"2026-12-09 16:03", "P", "2", "330.0", "1", "19", "1 stopped"}));
    EXPECT_EQ(sessions::Cells(sessionRows[0], 'E')[6], "");

    // The export: the same scores, the stopped test listed and marked.
    std::string error;
    ASSERT_EQ(ExportMeasures(kDatabaseName, "measures.csv", &error), 5) << error;
    const CsvRows csv("measures.csv");
    ASSERT_EQ(csv.rows.size(), 6u);
    const Expect expected[] = {
        {1, "level", "session"}, {1, "test", "PVT-B"},      {1, "tests", "1"},
        {1, "median_ms", "330.000"}, {1, "reactions", "12"}, {1, "lapses", "8"},        {1, "timeouts", "2"},
        {1, "false_starts", "1"}, {1, "errors", "9"},        {1, "slow", ""},           {1, "performance", "0.4000"},
        {1, "fastest10_ms", "250.500"}, {1, "slowest10_speed", "1.4286"},                {2, "level", "series"},
        {2, "series", "1"},       {2, "median_ms", "330.000"}, {2, "stopped_tests", "0"}, {3, "level", "series"},
        {3, "series", "2"},       {3, "tests", "0"},         {3, "stopped_tests", "1"}, {3, "median_ms", ""},
        {3, "lapses", ""},        {4, "level", "session"},   {4, "median_ms", "295.000"}, {4, "performance", "1.0000"},
        {1, "stopped_tests", "1"}, {1, "answers", "18"},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(csv.At(e.row, e.column), e.value) << "row " << e.row << ", " << e.column;
}

// A study's session: its rows carry the participant, the session's label, the
// protocol (quoted where it holds a comma) and the group; other runs leave them empty.
TEST(MeasuresTable, AStudysRowsCarryItsParticipantSessionProtocolAndGroup)
{
    {
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        log->BeginSession({0, "X11", "", "07", "2", "Morning, battery", 3});
        Answer a;
        a.utcMillis = kNow;
        a.shownMs = a.rawMs = 250;
        a.rawUs = 250'000;
        ASSERT_EQ(log->Add(a, nullptr), Problem::None);
        log->BeginSession({0, "X11", ""});
        a.utcMillis = kNow + 60'000;
        ASSERT_EQ(log->Add(a, nullptr), Problem::None);
    }
    std::string error;
    ASSERT_EQ(ExportMeasures(kDatabaseName, "measures.csv", &error), 2) << error;
    const std::string text = ReadWholeFile("measures.csv");
    EXPECT_NE(text.find(",07,2,\"Morning, battery\",3\n"), std::string::npos) << text;
    const CsvRows csv("measures.csv");
    ASSERT_EQ(csv.rows.size(), 3u);
    EXPECT_EQ(csv.At(2, "participant"), "");
    EXPECT_EQ(csv.At(2, "session_label"), "");
    EXPECT_EQ(csv.At(2, "group"), "");
}
