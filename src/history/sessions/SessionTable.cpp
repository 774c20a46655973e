#include "history/sessions/SessionTable.h"

#include <algorithm>
#include <map>
#include <set>

#include "history/Csv.h"
#include "history/measures/MeasuresTable.h"
#include "history/sqlite/SqliteHistory.h"
#include "text/Format.h"

namespace history::sessions {

namespace {

constexpr LangText kVerdicts[] = {{"reaction", "reaktsija", "reakcija", "reakcija"},
                                  {"mistake", "oshibka", "klaida", "klaida"},
                                  {"false start", "fal'start", "klaidingas startas", "klaidingas startas"},
                                  {"withheld", "vyderzhano", "susilaikyta", "susilaikyta"}};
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

bool ReadSessions(SqliteHistory& log, std::vector<SessionRow>* rows)
{
    rows->clear();
    std::vector<KeptSession> kept;
    if (!log.ReadSessions(&kept))
        return false;
    std::map<std::int64_t, bool> sessionExcluded;
    for (const KeptSession& s : kept)
        sessionExcluded[s.session.id] = s.excluded;
    struct Gathered {
        SessionRow row;
        std::vector<Answer> counted;
        std::set<std::int64_t> series, excludedSeries;
    };
    std::map<std::pair<std::int64_t, char>, Gathered> byKey;
    const bool read = log.ReadAnswers({}, [&](const StoredAnswer& a) {
        Gathered& g = byKey[{a.session.id, a.answer.mode}];
        if (g.row.answers++ == 0) {
            g.row.session = a.session.id;
            g.row.mode = a.answer.mode;
            g.row.utcMillis = a.answer.utcMillis;
            g.row.utcOffsetMinutes = a.answer.utcOffsetMinutes;
            g.row.excluded = sessionExcluded[a.session.id];
        }
        if (a.series > 0)
            (a.seriesExcluded ? g.excludedSeries : g.series).insert(a.series);
        if (!a.seriesExcluded)
            g.counted.push_back(a.answer);
        return true;
    });
    if (!read)
        return false;
    for (auto& [key, g] : byKey) {
        const measures::Measures m = measures::Measure(g.row.mode, g.counted);
        g.row.errors = m.errors;
        const measures::TimeMeasures& judged = measures::JudgedTimes(m);
        g.row.median = judged.count > 0 ? judged.median : -1;
        // A series is ended by its tenth reaction: those without one are still going.
        g.row.series = static_cast<int>(g.series.size() + g.excludedSeries.size());
        g.row.excludedSeries = static_cast<int>(g.excludedSeries.size());
        rows->push_back(std::move(g.row));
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
