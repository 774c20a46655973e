// The sessions as the History window lists them: a row per run of the program and
// mode played in it (its date, series, median and errors, whether it is excluded),
// and a session's answers, each a row of texts in the window's language.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "history/HistoryLog.h"
#include "history/HistoryReader.h"
#include "history/measures/Measures.h"
#include "text/Language.h"

namespace history::sessions {

struct SessionRow {
    std::int64_t session = 0;  // 0: the answers kept before sessions were
    Mode mode = Mode::A;
    std::int64_t utcMillis = 0;  // its first answer of the mode
    int utcOffsetMinutes = 0;
    int answers = 0, series = 0;  // series: those ended in it
    int errors = 0;               // false starts and the mode's errors
    double median = -1;           // of the times the mode is judged by; -1: none
    bool excluded = false;        // the session is excluded
    int excludedSeries = 0;       // of its series, those excluded one by one
    int stoppedSeries = 0;        // of its PVTs, those stopped before their time
};

// The measures of one run of the program in one mode, and of each series in it, as
// they are read: no more than their times are held, whatever the size of the history.
struct RunMeasures {
    std::int64_t session = 0;  // 0: the answers kept before sessions were
    Mode mode = Mode::A;
    std::int64_t firstId = 0;    // its first answer's
    std::int64_t utcMillis = 0;  // its first answer
    int utcOffsetMinutes = 0;
    bool excluded = false;  // the session is
    int answers = 0;        // all of them
    measures::Measures counted;  // of all but the series excluded on their own
    int series = 0, excludedSeries = 0, stoppedSeries = 0;  // ended in it; stopped: PVTs stopped before their time
};
struct SeriesMeasures {
    std::int64_t session = 0, id = 0;
    std::int64_t utcMillis = 0;  // its first answer
    int utcOffsetMinutes = 0;
    bool excluded = false;  // on its own
    bool sessionExcluded = false;
    bool stopped = false;   // a PVT stopped before its time
    measures::Measures measures;
};
// Every run and mode, by session and then mode; each series is handed over when it
// is read whole, before its run.
bool ForEachRun(Reader& log, const std::function<void(const SeriesMeasures&)>& onSeries,
                const std::function<void(const RunMeasures&)>& onRun);

// Every session and mode, latest first; series excluded one by one are left out of
// the median and the errors (an excluded session's own figures are shown as they are).
bool ReadSessions(Reader& log, std::vector<SessionRow>* rows);

// The row's cells: date and time (local then), mode, series, median, errors, mark.
std::vector<std::string> Cells(const SessionRow& row, char language);
// An answer's cells: time of day, square, verdict, time shown, time measured, series, mark.
std::vector<std::string> AnswerCells(const StoredAnswer& row, char language);

namespace text {
constexpr LangText kSessionColumns[7] = {
    {"Date", "Data", "Data", "Data"},          {"Mode", "Rejqm", "Režimas", "Rezimas"},
    {"Series", "Serii", "Serijos", "Serijos"},
    {"Median measured", "Mediana izmerennaja", "Išmatuota mediana", "Ismatuota mediana"},
    {"Errors", "Oshibki", "Klaidos", "Klaidos"}, {"Answers", "Otvetq", "Atsakymai", "Atsakymai"},
    {"Excluded", "Iskljuceno", "Neįskaityta", "Neiskaityta"}};
constexpr LangText kAnswerColumns[7] = {
    {"Time", "Vremja", "Laikas", "Laikas"},       {"Square", "Kvadrat", "Kvadratas", "Kvadratas"},
    {"Verdict", "Itog", "Įvertinimas", "Ivertinimas"}, {"Shown, ms", "Pokazano, ms", "Rodyta, ms", "Rodyta, ms"},
    {"Measured, ms", "Izmereno, ms", "Išmatuota, ms", "Ismatuota, ms"}, {"Series", "Serija", "Serija", "Serija"},
    {"Excluded", "Iskljuceno", "Neįskaityta", "Neiskaityta"}};
constexpr LangText kExcludedSession = {"session", "sessija", "sesija", "sesija"};
constexpr LangText kExcludedSeries = {"series", "serija", "serija", "serija"};
constexpr LangText kSomeSeries = {"%d series", "%d serij", "%d serijų", "%d seriju"};
constexpr LangText kStoppedTests = {"%d stopped", "%d ostanovleno", "%d sustabdyta", "%d sustabdyta"};
constexpr LangText kBeforeSessions = {"before sessions", "do sessij", "iki sesijų", "iki sesiju"};
}  // namespace text

}  // namespace history::sessions
