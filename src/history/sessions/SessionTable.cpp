#include "history/sessions/SessionTable.h"

#include <algorithm>
#include <map>

#include "history/Csv.h"
#include "history/measures/MeasuresTable.h"
#include "history/sqlite/SqliteHistory.h"
#include "text/Format.h"

namespace history::sessions {

namespace {

constexpr LangText kVerdicts[] = {{"reaction", "reaktsija", "reakcija", "reakcija"},
                                  {"mistake", "oshibka", "klaida", "klaida"},
                                  {"false start", "fal'start", "falstartas", "falstartas"},  // the game's own word
                                  {"withheld", "vyderzhano", "susilaikyta", "susilaikyta"},
                                  {"lapse", "proval", "praleidimas", "praleidimas"},
                                  {"timeout", "net otveta", "neatsakyta", "neatsakyta"}};
// Every verdict has its words.
static_assert(std::size(kVerdicts) == static_cast<std::size_t>(Verdict::Timeout) + 1);
constexpr LangText kColours[] = {{"black", "cernqj", "juodas", "juodas"},   {"red", "krasnqj", "raudonas", "raudonas"},
                                 {"green", "zelenqj", "žalias", "zalias"},  {"yellow", "zheltqj", "geltonas", "geltonas"},
                                 {"blue", "sinij", "mėlynas", "melynas"}};
constexpr const char* kColourNames[] = {"black", "red", "green", "yellow", "blue"};

// "2026-12-10 16:03", the local time then.
std::string LocalMinute(std::int64_t utcMillis, int offsetMinutes)
{
    const std::string iso = IsoLocal(utcMillis, offsetMinutes);
    return iso.substr(0, 10) + " " + iso.substr(11, 5);
}

}  // namespace

bool ReadRuns(SqliteHistory& log, std::vector<Run>* runs)
{
    runs->clear();
    std::vector<KeptSession> kept;
    if (!log.ReadSessions(&kept))
        return false;
    std::map<std::int64_t, bool> sessionExcluded;
    for (const KeptSession& s : kept)
        sessionExcluded[s.session.id] = s.excluded;
    std::map<std::pair<std::int64_t, char>, std::size_t> runOf;
    std::map<std::int64_t, std::size_t> seriesOf;  // its place in its run
    return log.ReadAnswers({}, [&](const StoredAnswer& a) {
        const auto [at, first] = runOf.try_emplace({a.session.id, a.answer.mode}, runs->size());
        if (first) {
            Run run;
            run.session = a.session.id;
            run.mode = a.answer.mode;
            run.utcMillis = a.answer.utcMillis;
            run.utcOffsetMinutes = a.answer.utcOffsetMinutes;
            run.excluded = sessionExcluded[a.session.id];
            runs->push_back(std::move(run));
        }
        Run& run = (*runs)[at->second];
        ++run.answers;
        if (!a.seriesExcluded)
            run.counted.push_back(a.answer);
        if (a.series > 0) {
            const auto [place, begun] = seriesOf.try_emplace(a.series, run.series.size());
            if (begun)
                run.series.push_back({a.series, a.answer.utcMillis, a.answer.utcOffsetMinutes, a.seriesExcluded, {}});
            run.series[place->second].answers.push_back(a.answer);
        }
        return true;
    });
}

bool ReadSessions(SqliteHistory& log, std::vector<SessionRow>* rows)
{
    rows->clear();
    std::vector<Run> runs;
    if (!ReadRuns(log, &runs))
        return false;
    for (const Run& run : runs) {
        SessionRow row;
        row.session = run.session;
        row.mode = run.mode;
        row.utcMillis = run.utcMillis;
        row.utcOffsetMinutes = run.utcOffsetMinutes;
        row.excluded = run.excluded;
        row.answers = run.answers;
        const measures::Measures m = measures::Measure(run.mode, run.counted);
        row.errors = m.errors;
        const measures::TimeMeasures& judged = measures::JudgedTimes(m);
        row.median = judged.count > 0 ? judged.median : -1;
        // A series is ended by its tenth reaction: those without one are still going.
        row.series = static_cast<int>(run.series.size());
        row.excludedSeries = static_cast<int>(
            std::count_if(run.series.begin(), run.series.end(), [](const Run::Series& s) { return s.excluded; }));
        rows->push_back(std::move(row));
    }
    std::stable_sort(rows->begin(), rows->end(), [](const SessionRow& a, const SessionRow& b) {
        return a.session != b.session ? a.session > b.session : a.mode < b.mode;
    });
    return true;
}

std::vector<std::string> Cells(const SessionRow& row, char language)
{
    std::string mark;
    if (row.excluded)
        mark = ChooseText(language, text::kExcludedSession);
    else if (row.excludedSeries > 0)
        mark = Format(ChooseText(language, text::kSomeSeries), row.excludedSeries);
    return {row.session > 0 ? LocalMinute(row.utcMillis, row.utcOffsetMinutes)
                            : std::string(ChooseText(language, text::kBeforeSessions)),
            std::string(1, static_cast<char>(row.mode - 'a' + 'A')),
            std::to_string(row.series),
            row.median >= 0 ? Format("%.1f", row.median) : std::string("—"),
            std::to_string(row.errors),
            std::to_string(row.answers),
            mark};
}

std::vector<std::string> AnswerCells(const StoredAnswer& row, char language)
{
    const Answer& a = row.answer;
    std::string colour = a.colour;
    for (std::size_t i = 0; i < std::size(kColourNames); ++i)
        if (a.colour == kColourNames[i])
            colour = ChooseText(language, kColours[i]);
    std::string mark;
    if (row.seriesExcluded)
        mark = ChooseText(language, text::kExcludedSeries);
    else if (row.excluded)
        mark = ChooseText(language, text::kExcludedSession);
    return {IsoLocal(a.utcMillis, a.utcOffsetMinutes).substr(11, 8),
            colour.empty() ? std::string("—") : colour,
            ChooseText(language, kVerdicts[static_cast<int>(a.verdict)]),
            a.shownMs >= 0 ? std::to_string(a.shownMs) : std::string("—"),
            a.rawUs >= 0 ? Format("%.3f", a.rawUs / 1000.0) : std::string("—"),
            row.series > 0 ? std::to_string(row.series) : std::string("—"),
            mark};
}

}  // namespace history::sessions
