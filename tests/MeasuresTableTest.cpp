// The History window's measures per period and its session table, read from a
// known history and set against figures worked out by hand.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "history/measures/MeasuresTable.h"
#include "history/sessions/SessionTable.h"
#include "history/sqlite/SqliteHistory.h"

using namespace history;
using namespace history::measures;

namespace {

constexpr std::int64_t kNow = 1'796'911'402'123;  // 2026-12-10T14:03:22.123Z
constexpr std::int64_t kDay = 24LL * 3600 * 1000;

struct Given {
    char mode;
    const char* colour;
    Verdict verdict;
    int ms;  // -1: none measured
};

// Keeps the answers as one run of the program, the first of them at utc.
void KeepRun(std::int64_t utc, const std::vector<Given>& answers, bool seriesAtTheEnd = false)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    log->BeginSession({0, "X11", ""});
    Series series;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Given& g = answers[i];
        Answer a;
        a.utcMillis = utc + static_cast<std::int64_t>(i) * 3000;
        a.utcOffsetMinutes = 120;
        a.mode = g.mode;
        a.colour = g.colour;
        a.verdict = g.verdict;
        a.rawMs = g.ms;
        a.rawUs = g.ms < 0 ? -1 : g.ms * 1000LL;
        a.shownMs = g.verdict == Verdict::Reaction ? g.ms - 6 : -1;
        if (g.verdict == Verdict::Reaction && seriesAtTheEnd) {
            series.mode = g.mode;
            series.times.push_back(a.shownMs);
            series.utcMillis = a.utcMillis;
            Summarize(series);
        }
        const bool ends = seriesAtTheEnd && series.times.size() == 10;
        ASSERT_EQ(log->Add(a, ends ? &series : nullptr), Problem::None);
        if (ends)
            series = {};
    }
}

Given A(int ms)
{
    return {'a', "black", Verdict::Reaction, ms};
}
const Given kFalseStart = {'a', "", Verdict::FalseStart, -1};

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
        PeriodAnswers answers;
        ASSERT_TRUE(ReadPeriod(*log, 'a', c.period, kNow, &answers));
        EXPECT_EQ(answers.now.size(), static_cast<std::size_t>(c.now));
        EXPECT_EQ(answers.before.size(), static_cast<std::size_t>(c.before));
        const Measures now = Measure('a', answers.now), before = Measure('a', answers.before);
        EXPECT_DOUBLE_EQ(now.times.median, c.median);
        EXPECT_DOUBLE_EQ(before.times.median, c.medianBefore);
        const Table table = MakeTable(now, answers.hasBefore ? &before : nullptr, 'E');
        EXPECT_EQ(ValueOf(table, "Errors, all kinds"), c.errors);
        EXPECT_EQ(table.comparison, c.comparison);
    }
    PeriodAnswers week;
    ASSERT_TRUE(ReadPeriod(*log, 'a', Period::LastWeek, kNow, &week));
    const Measures now = Measure('a', week.now), before = Measure('a', week.before);
    const Table lt = MakeTable(now, &before, 'L');
    EXPECT_EQ(lt.comparison, "Palyginti su ankstesniu laikotarpiu: greičiau 45 ms, mažiau klaidų.");
    const Table en = MakeTable(now, &before, 'E');
    EXPECT_EQ(ValueOf(en, "Median"), "285.0 ms");
    EXPECT_EQ(ValueOf(en, "Median", true), "330.0 ms");
    EXPECT_EQ(ValueOf(en, "Fastest"), "250.0 ms");
    EXPECT_EQ(ValueOf(en, "False starts", true), "1");
    EXPECT_EQ(Compare(now, now, 'E'), "Against the period before: as fast, as many mistakes.");
    PeriodAnswers none;
    ASSERT_TRUE(ReadPeriod(*log, 'b', Period::LastSession, kNow, &none));
    EXPECT_TRUE(none.now.empty());
    EXPECT_EQ(MakeTable(Measure('b', none.now), nullptr, 'E').comparison, "No answers in this period.");
}

// Each mode lists its own measures: go/no-go its kinds of error and d', two-choice
// its accuracy with the inverse efficiency beside it, and by hand.
TEST(MeasuresTable, EachModeListsItsOwnMeasures)
{
    const std::vector<Answer> none;
    auto names = [](char mode) {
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
    EXPECT_EQ(names('a'), with({}));
    EXPECT_EQ(names('b'), with({"Hits (red answered)", "Omissions (red let pass)", "Commissions (green answered)",
                                "Hit rate", "False-alarm rate", "Sensitivity d′", "Median of hits"}));
    EXPECT_EQ(names('c'), with({"Accuracy", "Inverse efficiency (median correct / accuracy)",
                                "Median of correct answers", "Median of errors", "Median correct, left hand",
                                "Median correct, right hand", "Errors, left / right hand"}));
    // Go/no-go: 2 of 3 red answered, 1 of 2 green: d' = z(2/3) - z(1/2) = 0.430727.
    KeepRun(kNow, {{'b', "red", Verdict::Reaction, 300}, {'b', "red", Verdict::Reaction, 340},
               {'b', "red", Verdict::Withheld, -1}, {'b', "green", Verdict::Mistake, 280},
               {'b', "green", Verdict::Withheld, -1}});
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    PeriodAnswers b;
    ASSERT_TRUE(ReadPeriod(*log, 'b', Period::AllTime, kNow, &b));
    const Table table = MakeTable(Measure('b', b.now), nullptr, 'E');
    EXPECT_EQ(ValueOf(table, "Sensitivity d′"), "0.43");
    EXPECT_EQ(ValueOf(table, "Hit rate"), "66.7 %");
    EXPECT_EQ(ValueOf(table, "Median of hits"), "320.0 ms");
    EXPECT_EQ(ValueOf(table, "Errors, all kinds"), "2 of 5 (40.0 %)") << "an omission and a commission";
}

// The session table: a row per run and mode, latest first; a series excluded on its
// own leaves the session's median and errors, an excluded session is marked.
TEST(SessionTable, EachRunAndModeIsARowWithItsMark)
{
    std::vector<Given> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(A(200 + 10 * i));  // series 1: 200..290, series 2: 300..390
    first.push_back(kFalseStart);          // of no series yet
    KeepRun(kNow - kDay, first, true);
    KeepRun(kNow, {{'b', "red", Verdict::Reaction, 300}, {'b', "green", Verdict::Mistake, 250}});
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    ASSERT_TRUE(log);
    ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Series, 2, true), Problem::None);
    ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Session, 2, true), Problem::None);

    std::vector<sessions::SessionRow> rows;
    ASSERT_TRUE(sessions::ReadSessions(*log, &rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(sessions::Cells(rows[0], 'E'),
              (std::vector<std::string>{"2026-12-10 16:03", "B", "0", "300.0", "1", "2", "session"}));
    EXPECT_EQ(sessions::Cells(rows[1], 'E'),
              (std::vector<std::string>{"2026-12-09 16:03", "A", "2", "245.0", "1", "21", "1 series"}))
        << "the median of the first series alone";
    EXPECT_EQ(sessions::Cells(rows[1], 'T')[6], "1 seriju");

    std::vector<StoredAnswer> answers;
    AnswerQuery second;
    second.session = 2;
    ASSERT_TRUE(log->ReadAnswers(second, [&](const StoredAnswer& a) { return answers.push_back(a), true; }));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(sessions::AnswerCells(answers[0], 'L'),
              (std::vector<std::string>{"16:03:22", "raudonas", "reakcija", "294", "300.000", "—", "sesija"}));
    EXPECT_EQ(sessions::AnswerCells(answers[1], 'E'),
              (std::vector<std::string>{"16:03:25", "green", "mistake", "—", "250.000", "—", "session"}));
}

// The measures of each session and series as CSV: the session's row without its
// series excluded on their own, each series' row after it, marks kept. By hand: the
// first series 200..290 (median and mean 245, sd sqrt(8250 / 9) = 30.277), the
// second 300..390; the go/no-go run: one hit, one commission (each rate 1 of 1, taken
// as 1/2: d' = 0).
TEST(MeasuresTable, EachSessionAndSeriesIsARowOfTheMeasuresExport)
{
    std::vector<Given> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(A(200 + 10 * i));
    first.push_back(kFalseStart);
    KeepRun(kNow - kDay, first, true);
    KeepRun(kNow, {{'b', "red", Verdict::Reaction, 300}, {'b', "green", Verdict::Mistake, 250}});
    {
        Problem problem;
        auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
        ASSERT_TRUE(log);
        ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Series, 2, true), Problem::None);
        ASSERT_EQ(log->Exclude(SqliteHistory::Unit::Session, 2, true), Problem::None);
    }
    std::string error;
    ASSERT_EQ(ExportMeasures(kDatabaseName, "measures.csv", &error), 4) << error;
    std::ifstream in("measures.csv");
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string f; std::getline(cells, f, ',');)
            fields.push_back(f);
        if (!line.empty() && line.back() == ',')
            fields.emplace_back();
        rows.push_back(fields);
    }
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::string>& header = rows[0];
    auto at = [&](std::size_t row, const char* column) {
        const auto found = std::find(header.begin(), header.end(), column);
        return found == header.end() || rows[row].size() != header.size()
                   ? std::string("(no ") + column + ")"
                   : rows[row][static_cast<std::size_t>(found - header.begin())];
    };
    struct Expect {
        std::size_t row;
        const char* column;
        const char* value;
    };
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
        EXPECT_EQ(at(e.row, e.column), e.value) << "row " << e.row << ", " << e.column;
    EXPECT_EQ(ExportMeasures("missing.db", "never.csv", &error), -1);
}
