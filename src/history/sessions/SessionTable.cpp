/*
 * Turns the stored answers into the figures and texts of two tables, in one pass over the answers.
 * ForEachRun groups them as they arrive into runs and series, keeps a tally for each open group
 * and hands its result to a callback when the group ends. ReadSessions collects the runs that way
 * into rows and sorts them. Cells and AnswerCells then format one row at a time, reading nothing
 * from the log, with their cells in the order of the column titles.
 */
#include "history/sessions/SessionTable.h"

#include <algorithm>
#include <map>
#include <optional>

#include "history/Csv.h"
#include "history/measures/MeasuresTable.h"
#include "text/Format.h"

namespace history::sessions {

namespace {

// Indexed by the verdict's value, so the order must be the enum's; the assert below checks only
// the number.
constexpr LangText kVerdicts[] = {{"reaction", "reaktsija", "reakcija", "reakcija"},
                                  {"mistake", "oshibka", "klaida", "klaida"},
                                  {"false start", "fal'start", "falstartas", "falstartas"},  // the game's own word
                                  {"withheld", "vyderzhano", "susilaikyta", "susilaikyta"},
                                  {"lapse", "proval", "praleidimas", "praleidimas"},
                                  {"timeout", "net otveta", "neatsakyta", "neatsakyta"}};
// Every verdict has its words.
static_assert(std::size(kVerdicts) == static_cast<std::size_t>(Verdict::Timeout) + 1);
// Matched by position with kColourNames: a new colour goes at the same place in both.
constexpr LangText kColours[] = {{"black", "cernqj", "juodas", "juodas"},   {"red", "krasnqj", "raudonas", "raudonas"},
                                 {"green", "zelenqj", "žalias", "zalias"},  {"yellow", "zheltqj", "geltonas", "geltonas"},
                                 {"blue", "sinij", "mėlynas", "melynas"}};
constexpr const char* kColourNames[] = {"black", "red", "green", "yellow", "blue"};

// "2026-12-10 16:03", the local time then.
std::string LocalMinute(std::int64_t utcMillis, int offsetMinutes)
{
    const std::string iso = IsoLocal(utcMillis, offsetMinutes);
    // Characters 0 to 9 are the date and 11 to 15 the hour and minute; the separator at 10 gives
    // way to a space.
    return iso.substr(0, 10) + " " + iso.substr(11, 5);
}

}  // namespace

bool ForEachRun(Reader& log, const std::function<void(const SeriesMeasures&)>& onSeries,
                const std::function<void(const RunMeasures&)>& onRun)
{
    std::vector<KeptSession> kept;
    if (!log.ReadSessions(&kept))
        return false;
    std::map<std::int64_t, bool> sessionExcluded;
    for (const KeptSession& s : kept)
        sessionExcluded[s.session.id] = s.excluded;
    std::optional<RunMeasures> run;
    std::optional<measures::Tally> counted, seriesTally;
    SeriesMeasures series;
    auto endSeries = [&] {
        if (!seriesTally)
            return;
        series.measures = seriesTally->Result();
        ++run->series;
        run->excludedSeries += series.excluded;
        run->stoppedSeries += series.stopped;
        onSeries(series);
        seriesTally.reset();
    };
    auto endRun = [&] {
        if (!run)
            return;
        // Before the run's own result, as endSeries adds to the run still open.
        endSeries();
        run->counted = counted->Result();
        onRun(*run);
        run.reset();
    };
    AnswerQuery query;
    query.bySession = true;
    const bool read = log.ReadAnswers(query, [&](const StoredAnswer& a) {
        // The answers must come grouped by session and mode: 5A, 5A, 5B, 6B make three runs, but
        // 5A, 5B, 5A would report 5A twice.
        if (run && (run->session != a.session.id || run->mode != a.answer.mode))
            endRun();
        if (!run) {
            run.emplace();
            run->session = a.session.id;
            run->mode = a.answer.mode;
            run->firstId = a.id;
            run->utcMillis = a.answer.utcMillis;
            run->utcOffsetMinutes = a.answer.utcOffsetMinutes;
            // A session that is not in the list gets false from the map.
            run->excluded = sessionExcluded[a.session.id];
            counted.emplace(a.answer.mode);
        }
        ++run->answers;
        // Answers of an excluded series still count in the run's total and in that series' own
        // measures; those of an excluded session are not left out here.
        if (!a.seriesExcluded)
            counted->Add(a);
        // A series' answers are kept together in its run: one ends where the next begins.
        if (a.series > 0) {
            // An answer outside a series does not end the open one: 7, 0, 7, 8 gives series 7 with
            // two answers, then 8.
            if (seriesTally && series.id != a.series)
                endSeries();
            if (!seriesTally) {
                series = {a.session.id,   a.series,       a.answer.utcMillis, a.answer.utcOffsetMinutes,
                          a.seriesExcluded, run->excluded, a.seriesStopped,   {}};
                seriesTally.emplace(a.answer.mode);
            }
            seriesTally->Add(a);
        }
        return true;
    });
    // The run still open is dropped, though those ended before it have already been handed over.
    if (!read)
        return false;
    // No answer follows the last run to end it; with no answers at all this does nothing.
    endRun();
    return true;
}

bool ReadSessions(Reader& log, std::vector<SessionRow>* rows)
{
    rows->clear();
    const bool read = ForEachRun(log, [](const SeriesMeasures&) {}, [rows](const RunMeasures& run) {
        SessionRow row;
        row.session = run.session;
        row.mode = run.mode;
        row.utcMillis = run.utcMillis;
        row.utcOffsetMinutes = run.utcOffsetMinutes;
        row.excluded = run.excluded;
        row.answers = run.answers;
        row.errors = run.counted.errors;
        const measures::TimeMeasures& judged = measures::JudgedTimes(run.counted);
        row.median = judged.count > 0 ? judged.median : -1;
        // A series is ended by its tenth reaction: those without one are still going.
        row.series = run.series;
        row.excludedSeries = run.excludedSeries;
        row.stoppedSeries = run.stoppedSeries;
        rows->push_back(std::move(row));
    });
    if (!read)
        return false;
    // By session id, not by date, so 0 goes after the sessions with positive ids.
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
    // Added to either mark: two excluded series and one stopped read "2 series, 1 stopped" in
    // English.
    if (row.stoppedSeries > 0)
        mark += (mark.empty() ? "" : ", ") + Format(ChooseText(language, text::kStoppedTests), row.stoppedSeries);
    return {row.session > 0 ? LocalMinute(row.utcMillis, row.utcOffsetMinutes)
                            : std::string(ChooseText(language, text::kBeforeSessions)),
            NameOf(row.mode),
            std::to_string(row.series),
            row.median >= 0 ? Format("%.1f", row.median) : std::string("—"),
            std::to_string(row.errors),
            std::to_string(row.answers),
            mark};
}

std::vector<std::string> AnswerCells(const StoredAnswer& row, char language)
{
    const Answer& a = row.answer;
    // A name not in the list is shown as it is stored.
    std::string colour = a.colour;
    for (std::size_t i = 0; i < std::size(kColourNames); ++i)
        if (a.colour == kColourNames[i])
            colour = ChooseText(language, kColours[i]);
    std::string mark;
    // The series' own mark comes first here, where Cells puts the session's first.
    if (row.seriesExcluded)
        mark = ChooseText(language, text::kExcludedSeries);
    else if (row.excluded)
        mark = ChooseText(language, text::kExcludedSession);
    // Characters 11 to 18 are the time with its seconds. A rawUs of 231456 gives 231.456, a
    // negative one a dash.
    return {IsoLocal(a.utcMillis, a.utcOffsetMinutes).substr(11, 8),
            colour.empty() ? std::string("—") : colour,
            ChooseText(language, kVerdicts[static_cast<int>(a.verdict)]),
            a.shownMs >= 0 ? std::to_string(a.shownMs) : std::string("—"),
            a.rawUs >= 0 ? Format("%.3f", a.rawUs / 1000.0) : std::string("—"),
            row.series > 0 ? std::to_string(row.series) : std::string("—"),
            mark};
}

}  // namespace history::sessions
