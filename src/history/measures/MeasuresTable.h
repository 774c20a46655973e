// The measures of a period as the History window lists them: each measure's name,
// its value in the period and in the period before, in the window's language; and
// one sentence that says whether the user improved ("faster by 12 ms, fewer
// mistakes"). The periods: the last session, the last 7 and 30 days, all time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryReader.h"
#include "history/measures/Measures.h"
#include "text/Language.h"

namespace history::measures {

enum class Period { LastSession, LastWeek, LastMonth, AllTime };
constexpr int kPeriods = 4;

// The measures of a mode in a period and in the one before it, excluded answers
// left out: the latest session with answers of the mode and the one before it; the
// 7 or 30 days up to nowMillis and as many days before them; all time (nothing
// before).
struct PeriodMeasures {
    Measures now, before;
    bool hasBefore = false;  // there is a period before to compare with
};
bool ReadPeriod(Reader& log, Mode mode, Period period, std::int64_t nowMillis, PeriodMeasures* measures);

struct TableRow {
    std::string name, value, before;  // before: empty where there is nothing to compare
};
struct Table {
    std::vector<TableRow> rows;
    std::string comparison;  // the sentence; says so where there is nothing to compare
    std::string about;       // what the figures are of
};

// The rows of the mode's measures (now.mode), and the comparison with before (null:
// no period before). The PVT's are its scores, form by form, of its whole tests.
Table MakeTable(const Measures& now, const Measures* before, char language);
// What the page says above the list: the comparison, then what the figures are of.
std::string Caption(const Table& table);
// "Against the period before: faster by 12 ms, fewer mistakes."
std::string Compare(const Measures& now, const Measures& before, char language);
// The median time the mode is judged by: A's reactions, B's hits, C's correct
// answers, the PVT's valid responses in its whole tests.
const TimeMeasures& JudgedTimes(const Measures& m);

// The measures of every session (per mode) and of every series in it, as CSV for a
// spreadsheet: a session's row first, then its series' rows; rows of excluded
// sessions and series are there with their mark. Written beside csvPath and put in
// its place when whole; the number of rows, or -1 with what went wrong.
int ExportMeasures(const std::string& databasePath, const std::string& csvPath, std::string* error);
std::string MeasuresCsvHeader();  // ends with a newline, as each row does
// level: "session" or "series"; startUtcMillis, offsetMinutes: its first answer;
// study: the session's participant, label, protocol and group, where it has them.
std::string MeasuresCsvRow(const char* level, std::int64_t session, std::int64_t series, std::int64_t startUtcMillis,
                           int offsetMinutes, bool excluded, const Measures& m, const Session* study = nullptr);

namespace text {
constexpr LangText kPeriod[kPeriods] = {
    {"Last session", "Poslednjaja sessija", "Paskutinė sesija", "Paskutine sesija"},
    {"Last 7 days", "Poslednie 7 dnej", "Paskutinės 7 dienos", "Paskutines 7 dienos"},
    {"Last 30 days", "Poslednie 30 dnej", "Paskutinės 30 dienų", "Paskutines 30 dienu"},
    {"All time", "Za vse vremja", "Per visą laiką", "Per visa laika"}};
constexpr LangText kMeasureColumn = {"Measure", "Pokazatel'", "Rodiklis", "Rodiklis"};
constexpr LangText kNowColumn = {"This period", "Etot period", "Šis laikotarpis", "Sis laikotarpis"};
constexpr LangText kBeforeColumn = {"Period before", "Predqduscij period", "Ankstesnis laikotarpis",
                                    "Ankstesnis laikotarpis"};
}  // namespace text

}  // namespace history::measures
