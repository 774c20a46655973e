/*
 * Shows the measures of a period in a table beside those of the period before, with a sentence
 * comparing them, and writes the measures of the whole history to a CSV file. For the table,
 * ReadPeriod turns a period into one or two queries whose answers pass through a Tally, and
 * MakeTable formats both results with the same functions. For the file, ExportMeasures gathers the
 * rows of each session in memory and writes them in order once the next session begins. A figure
 * that could not be computed is a dash in the table and an empty field in the file, so that it is
 * not mistaken for a zero.
 */
#include "history/measures/MeasuresTable.h"

#include <map>

#include <algorithm>
#include <cmath>

#include "history/Csv.h"
#include "history/exports/Exports.h"
#include "history/sessions/SessionTable.h"
#include "platform/File.h"
#include "history/sqlite/SqliteHistory.h"
#include "text/Format.h"

namespace history::measures {

namespace {

// Periods are counted back from now in spans of exactly 24 hours, not in calendar days.
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

namespace words {
// Each entry holds English, Russian in Latin letters, Lithuanian, and Lithuanian without its
// accented letters, in that order. Where a text has placeholders, all four versions need the same
// ones in the same order, since one Format call fills whichever was chosen.
constexpr LangText kReactions = {"Reactions", "Reaktsii", "Reakcijos", "Reakcijos"};
constexpr LangText kMedian = {"Median", "Mediana", "Mediana", "Mediana"};
constexpr LangText kMean = {"Mean", "Srednee", "Vidurkis", "Vidurkis"};
constexpr LangText kSd = {"Standard deviation", "Standartnoe otklonenie", "Standartinis nuokrypis",
                          "Standartinis nuokrypis"};
constexpr LangText kCv = {"Coefficient of variation", "Koeffitsient variatsii", "Variacijos koeficientas",
                          "Variacijos koeficientas"};
constexpr LangText kFastest = {"Fastest", "Samoe bqstroe", "Greičiausias", "Greiciausias"};
constexpr LangText kP10 = {"10th percentile", "10-j procentil'", "10-asis procentilis", "10-asis procentilis"};
constexpr LangText kP90 = {"90th percentile", "90-j procentil'", "90-asis procentilis", "90-asis procentilis"};
// The 100 ms here and the 500 ms below are typed into the labels by hand. They restate
// kAnticipationMs and kSlowMs, so a change to either constant needs a change to these texts too.
constexpr LangText kAnticipations = {"Anticipations (< 100 ms)", "Uprezhdenija (< 100 ms)",
                                     "Išankstiniai (< 100 ms)", "Isankstiniai (< 100 ms)"};
constexpr LangText kSlow = {"Slow answers (≥ 500 ms)", "Medlennqe otvetq (>= 500 ms)", "Lėti atsakymai (≥ 500 ms)",
                            "Leti atsakymai (>= 500 ms)"};
constexpr LangText kFalseStarts = {"False starts", "Fal'starty", "Falstartai", "Falstartai"};
constexpr LangText kErrors = {"Errors, all kinds", "Oshibki, vse", "Klaidos, visos", "Klaidos, visos"};
// Filled with two ints and a double, in that order; the percentage is worked out by the caller.
constexpr LangText kOf = {"%d of %d (%.1f %%)", "%d iz %d (%.1f %%)", "%d iš %d (%.1f %%)", "%d is %d (%.1f %%)"};
constexpr LangText kHits = {"Hits (red answered)", "Popadanija (krasnqj)", "Pataikymai (raudonas atsakytas)",
                            "Pataikymai (raudonas atsakytas)"};
constexpr LangText kOmissions = {"Omissions (red let pass)", "Propuski (krasnqj propuscen)",
                                 "Praleidimai (raudonas praleistas)", "Praleidimai (raudonas praleistas)"};
constexpr LangText kCommissions = {"Commissions (green answered)", "Lozhnqe nazhatija (zelenqj)",
                                   "Klaidingi paspaudimai (žalias)", "Klaidingi paspaudimai (zalias)"};
constexpr LangText kHitRate = {"Hit rate", "Dolja popadanij", "Pataikymų dalis", "Pataikymu dalis"};
constexpr LangText kFalseAlarmRate = {"False-alarm rate", "Dolja lozhnqh trevog", "Klaidingų aliarmų dalis",
                                      "Klaidingu aliarmu dalis"};
constexpr LangText kDPrime = {"Sensitivity d′", "Cuvstvitel'nost' d'", "Jautrumas d′", "Jautrumas d'"};
constexpr LangText kHitMedian = {"Median of hits", "Mediana popadanij", "Pataikymų mediana", "Pataikymu mediana"};
constexpr LangText kAccuracy = {"Accuracy", "Tocnost'", "Tikslumas", "Tikslumas"};
constexpr LangText kEfficiency = {"Inverse efficiency (median correct / accuracy)",
                                  "Obratnaja effektivnost' (mediana vernqh / tocnost')",
                                  "Atvirkštinis efektyvumas (teisingų mediana / tikslumas)",
                                  "Atvirkstinis efektyvumas (teisingu mediana / tikslumas)"};
constexpr LangText kCorrectMedian = {"Median of correct answers", "Mediana vernqh otvetov",
                                     "Teisingų atsakymų mediana", "Teisingu atsakymu mediana"};
constexpr LangText kErrorMedian = {"Median of errors", "Mediana oshibok", "Klaidų mediana", "Klaidu mediana"};
constexpr LangText kLeftMedian = {"Median correct, left hand", "Mediana vernqh, levaja ruka",
                                  "Teisingų mediana, kairė ranka", "Teisingu mediana, kaire ranka"};
constexpr LangText kRightMedian = {"Median correct, right hand", "Mediana vernqh, pravaja ruka",
                                   "Teisingų mediana, dešinė ranka", "Teisingu mediana, desine ranka"};
constexpr LangText kHandErrors = {"Errors, left / right hand", "Oshibki, levaja / pravaja ruka",
                                  "Klaidos, kairė / dešinė ranka", "Klaidos, kaire / desine ranka"};
constexpr LangText kAgainst = {"Against the period before: %s.", "Po sravneniju s predqduscim periodom: %s.",
                               "Palyginti su ankstesniu laikotarpiu: %s.", "Palyginti su ankstesniu laikotarpiu: %s."};
constexpr LangText kFaster = {"faster by %d ms", "bqstree na %d ms", "greičiau %d ms", "greiciau %d ms"};
constexpr LangText kSlower = {"slower by %d ms", "medlennee na %d ms", "lėčiau %d ms", "leciau %d ms"};
constexpr LangText kAsFast = {"as fast", "tak zhe bqstro", "taip pat greitai", "taip pat greitai"};
constexpr LangText kFewer = {"fewer mistakes", "men'she oshibok", "mažiau klaidų", "maziau klaidu"};
constexpr LangText kMore = {"more mistakes", "bol'she oshibok", "daugiau klaidų", "daugiau klaidu"};
constexpr LangText kAsMany = {"as many mistakes", "stol'ko zhe oshibok", "tiek pat klaidų", "tiek pat klaidu"};
constexpr LangText kNothingBefore = {"Nothing to compare with: no answers in the period before.",
                                     "Ne s cem sravnit': v predqduscem periode otvetov net.",
                                     "Nėra su kuo palyginti: ankstesniu laikotarpiu atsakymų nėra.",
                                     "Nera su kuo palyginti: ankstesniu laikotarpiu atsakymu nera."};
// The PVT's scores, each row named after its form ("PVT-B: ...").
constexpr LangText kPvtTests = {"tests, whole / stopped (left out)", "testq, polnqe / ostanovlennqe (ne uctenq)",
                                "testai, pilni / sustabdyti (neįskaityti)", "testai, pilni / sustabdyti (neiskaityti)"};
constexpr LangText kPvtResponses = {"valid responses", "vernqe otvetq", "tinkami atsakymai", "tinkami atsakymai"};
constexpr LangText kPvtMedian = {"median RT", "mediana VR", "RL mediana", "RL mediana"};
constexpr LangText kPvtMean = {"mean RT", "srednee VR", "RL vidurkis", "RL vidurkis"};
constexpr LangText kPvtSpeed = {"mean speed 1/RT", "srednjaja skorost 1/VR", "vidutinis greitis 1/RL",
                                "vidutinis greitis 1/RL"};
constexpr LangText kPvtFastest = {"fastest 10 % RT", "bqstrqe 10 % VR", "greičiausi 10 % RL", "greiciausi 10 % RL"};
constexpr LangText kPvtSlowest = {"slowest 10 % 1/RT", "medlennqe 10 % 1/VR", "lėčiausi 10 % 1/RL",
                                  "leciausi 10 % 1/RL"};
// The limit is filled in from the rules of the form the row is for, while the 30 s of the timeouts
// text below is fixed.
constexpr LangText kPvtLapses = {"lapses (≥ %d ms, timeouts included)", "provalq (>= %d ms, i bez otveta)",
                                 "praleidimai (≥ %d ms, ir neatsakyti)", "praleidimai (>= %d ms, ir neatsakyti)"};
constexpr LangText kPvtFalseStarts = {"false starts", "fal'startq", "falstartai", "falstartai"};
constexpr LangText kPvtTimeouts = {"no response in 30 s", "net otveta 30 s", "neatsakyta per 30 s",
                                   "neatsakyta per 30 s"};
constexpr LangText kPvtPerformance = {"performance score", "pokazatel'", "rezultatas", "rezultatas"};
constexpr LangText kPvtFewer = {"fewer lapses and false starts", "men'she provalov i fal'startov",
                                "mažiau praleidimų ir falstartų", "maziau praleidimu ir falstartu"};
constexpr LangText kPvtMore = {"more lapses and false starts", "bol'she provalov i fal'startov",
                               "daugiau praleidimų ir falstartų", "daugiau praleidimu ir falstartu"};
constexpr LangText kPvtAsMany = {"as many lapses and false starts", "stol'ko zhe provalov i fal'startov",
                                 "tiek pat praleidimų ir falstartų", "tiek pat praleidimu ir falstartu"};
constexpr LangText kNoWholeTestNow = {"No whole test in this period.", "V etom periode net polnogo testa.",
                                      "Šiuo laikotarpiu nėra pilno testo.", "Siuo laikotarpiu nera pilno testo."};
constexpr LangText kNoWholeTestBefore = {
    "Nothing to compare with: no whole test of the same form in the period before.",
    "Ne s cem sravnit': v predqduscem periode net polnogo testa toj zhe formq.",
    "Nėra su kuo palyginti: ankstesniu laikotarpiu nėra pilno tos pačios formos testo.",
    "Nera su kuo palyginti: ankstesniu laikotarpiu nera pilno tos pacios formos testo."};
// What the figures are of.
constexpr LangText kAboutTimes = {
    "Times as measured, of every answer of the period that counts. The game shows each time 0 to 9 ms less than "
    "measured, a different amount each answer (a time measured under 12 ms it shows as it is): its allowance of "
    "old, kept so that records stay comparable. The charts show the times as measured.",
    "Vremena kak izmerenq, vseh uctennqh otvetov perioda. Igra pokazqvaet kajdoe vremya na 0-9 ms men'ce "
    "izmerennogo, kajdqy raz po-raznomu (vremya menee 12 ms - kak izmereno): ee davnyaya popravka, soxranennaya, "
    "tctobq rekordq mojno bqlo sravnivat'. Grafiki pokazqvayut vremena kak izmerenq.",
    "Laikai, kaip išmatuoti, visų įskaitytų laikotarpio atsakymų. Žaidimas kiekvieną laiką rodo 0–9 ms trumpesnį "
    "nei išmatuotas, kas atsakymą vis kitaip (išmatuotą trumpesnį nei 12 ms rodo tokį, koks yra): tai jo sena "
    "pataisa, palikta, kad rekordus būtų galima palyginti. Grafikai rodo išmatuotus laikus.",
    "Laikai, kaip ismatuoti, visu iskaitytu laikotarpio atsakymu. Zaidimas kiekviena laika rodo 0-9 ms trumpesni "
    "nei ismatuotas, kas atsakyma vis kitaip (ismatuota trumpesni nei 12 ms rodo toki, koks yra): tai jo sena "
    "pataisa, palikta, kad rekordus butu galima palyginti. Grafikai rodo ismatuotus laikus."};
constexpr LangText kAboutPvt = {
    "Scores of the whole tests of the period, by the PVT's rules; tests stopped before their time are left out.",
    "Pokazateli polnqh testov perioda po pravilam PVT; ostanovlennqe do sroka testq ne uctenq.",
    "Pilnų laikotarpio testų rodikliai pagal PVT taisykles; anksčiau laiko sustabdyti testai neįskaityti.",
    "Pilnu laikotarpio testu rodikliai pagal PVT taisykles; anksciau laiko sustabdyti testai neiskaityti."};
constexpr LangText kNothingNow = {"No answers in this period.", "V etom periode otvetov net.",
                                  "Šiuo laikotarpiu atsakymų nėra.", "Siuo laikotarpiu atsakymu nera."};
}  // namespace words

// The query is taken by value, so setting the mode and leaving out excluded answers does not touch
// the caller's. The measures are stored even when reading fails, and then cover just the rows that
// arrived, so the return value has to be checked before they are used.
bool Read(Reader& log, Mode mode, AnswerQuery query, Measures* measures)
{
    query.mode = mode;
    query.excludedToo = false;
    Tally tally(mode);
    const bool read = log.ReadAnswers(query, [&tally](const StoredAnswer& row) {
        tally.Add(row);
        return true;
    });
    *measures = tally.Result();
    return read;
}

// The forms of the PVT the rows are of: those with a test in either period; both
// where there is none.
std::vector<int> PvtForms(const Measures& now, const Measures* before)
{
    // A form played in just one of the two periods still gets its rows, so that both columns can
    // be set side by side. One stopped test is enough, since the first row reports stopped tests
    // too.
    std::vector<int> forms;
    for (int f = 0; f < kPvtForms; ++f) {
        auto any = [f](const Measures& m) { return m.pvt[f].whole + m.pvt[f].stopped > 0; };
        if (any(now) || (before && any(*before)))
            forms.push_back(f);
    }
    // These are the indexes of both forms, written out, and have to keep in step with kPvtForms.
    if (forms.empty())
        forms = {0, 1};
    return forms;
}

std::string PvtPrefix(int form)
{
    return std::string(pvt::RulesOf(static_cast<pvt::Test>(form)).name) + ": ";
}

// "PVT-B: faster by 12 ms, fewer lapses and false starts", for each form with whole
// tests in both periods.
std::string ComparePvt(const Measures& now, const Measures& before, char language)
{
    std::string said;
    for (int f = 0; f < kPvtForms; ++f) {
        const PvtTests &a = now.pvt[f], &b = before.pvt[f];
        // The scores cover whole tests alone, so a form with nothing but stopped tests on either
        // side is passed over. If that happens to both forms the result is empty, which AddPvtRows
        // takes as the sign that there is nothing to compare.
        if (a.scores.stimuli + a.scores.falseStarts == 0 || b.scores.stimuli + b.scores.falseStarts == 0)
            continue;
        std::string part = PvtPrefix(f);
        // A median needs at least one valid response on each side; without it the sentence speaks
        // of lapses and false starts alone.
        if (a.scores.responses > 0 && b.scores.responses > 0) {
            // The period before comes first in the subtraction, so a positive gain means faster
            // now: 262.4 before and 250.1 now give 12.3, said as 12 ms. A gain of less than half a
            // millisecond rounds to 0 and reads as equally fast.
            const long gain = std::lround(b.scores.medianMs - a.scores.medianMs);
            part += gain > 0   ? Format(ChooseText(language, words::kFaster), static_cast<int>(gain))
                    : gain < 0 ? Format(ChooseText(language, words::kSlower), static_cast<int>(-gain))
                               : std::string(ChooseText(language, words::kAsFast));
            part += ", ";
        }
        // Lapses and false starts as the share of the trials the performance score counts.
        const long change = std::lround(1000.0 * (b.scores.performance - a.scores.performance));
        // Here too the earlier period comes first, but a higher performance is the better one, so
        // a negative change means fewer lapses. Going from 0.900 to 0.950 gives -50, in tenths of
        // a percent.
        part += ChooseText(language, change < 0 ? words::kPvtFewer : change > 0 ? words::kPvtMore : words::kPvtAsMany);
        said += (said.empty() ? "" : "; ") + part;
    }
    return said;
}

bool AnyWholeTest(const Measures& m)
{
    for (const PvtTests& t : m.pvt)
        if (t.whole > 0)
            return true;
    return false;
}

// Fills the rows, the comparison and the note of a PVT table; before may be null, and then the
// second column is left empty.
void AddPvtRows(Table& table, const Measures& now, const Measures* before, char language)
{
    for (const int f : PvtForms(now, before)) {
        const int lapseMs = pvt::RulesOf(static_cast<pvt::Test>(f)).lapseMs;
        // Adds one row by running the same function on the form's tests in both periods, so the
        // two columns cannot differ in format.
        auto add = [&](const std::string& name, auto value) {
            table.rows.push_back({PvtPrefix(f) + name, value(now.pvt[f]), before ? value(before->pvt[f]) : std::string()});
        };
        // Wraps a function of the scores so that it gives a dash when the form has no whole test.
        // A count of 0 then means that a test was played through with none of them.
        auto scored = [](auto value) {
            return [value](const PvtTests& t) { return t.whole > 0 ? value(t.scores) : std::string("—"); };
        };
        // Stricter than scored: a whole test can consist of timeouts and false starts, and then
        // there is no response to take a median or speed from.
        auto timed = [](auto value) {
            return [value](const PvtTests& t) { return t.scores.responses > 0 ? value(t.scores) : std::string("—"); };
        };
        add(ChooseText(language, words::kPvtTests),
            [](const PvtTests& t) { return std::to_string(t.whole) + " / " + std::to_string(t.stopped); });
        add(ChooseText(language, words::kPvtResponses),
            scored([](const pvt::Scores& s) { return std::to_string(s.responses); }));
        add(ChooseText(language, words::kPvtMedian),
            timed([](const pvt::Scores& s) { return Format("%.1f ms", s.medianMs); }));
        add(ChooseText(language, words::kPvtMean),
            timed([](const pvt::Scores& s) { return Format("%.1f ms", s.meanMs); }));
        add(ChooseText(language, words::kPvtSpeed),
            timed([](const pvt::Scores& s) { return Format("%.2f /s", s.meanSpeed); }));
        add(ChooseText(language, words::kPvtFastest),
            timed([](const pvt::Scores& s) { return Format("%.1f ms", s.fastest10Ms); }));
        add(ChooseText(language, words::kPvtSlowest),
            timed([](const pvt::Scores& s) { return Format("%.2f /s", s.slowest10Speed); }));
        add(Format(ChooseText(language, words::kPvtLapses), lapseMs),
            scored([](const pvt::Scores& s) { return std::to_string(s.lapses); }));
        add(ChooseText(language, words::kPvtFalseStarts),
            scored([](const pvt::Scores& s) { return std::to_string(s.falseStarts); }));
        add(ChooseText(language, words::kPvtTimeouts),
            scored([](const pvt::Scores& s) { return std::to_string(s.timeouts); }));
        add(ChooseText(language, words::kPvtPerformance),
            scored([](const pvt::Scores& s) { return Format("%.1f %%", 100.0 * s.performance); }));
    }
    // The order of these cases matters: the current period is judged first, then whether the
    // earlier one has answers, and only then whether the two share a form. ComparePvt reads
    // *before, so it has to come after the null check.
    if (!AnyWholeTest(now))
        table.comparison = ChooseText(language, words::kNoWholeTestNow);
    else if (!before || before->answers == 0)
        table.comparison = ChooseText(language, words::kNothingBefore);
    else if (const std::string said = ComparePvt(now, *before, language); !said.empty())
        table.comparison = Format(ChooseText(language, words::kAgainst), said.c_str());
    else
        table.comparison = ChooseText(language, words::kNoWholeTestBefore);
    table.about = ChooseText(language, words::kAboutPvt);
}

// The count decides, not the value: a zero in an empty TimeMeasures only means that nothing was
// measured.
std::string Ms(const TimeMeasures& t, double value)
{
    return t.count > 0 ? Format("%.1f ms", value) : std::string("—");
}

// Takes a fraction, not a percentage: 0.125 becomes "12.5 %".
std::string Share(double rate)
{
    return Format("%.1f %%", 100.0 * rate);
}

// The share of answers that were errors of any kind.
double ErrorShare(const Measures& m)
{
    // The divisor is every answer of the mode, timed or not, so this share can differ from one
    // taken over the reactions alone.
    return m.answers > 0 ? static_cast<double>(m.errors) / m.answers : 0.0;
}

}  // namespace

// Picks the times by which two periods are compared: those of hits in mode B and of correct
// answers in mode C, so that quick wrong answers do not pass for an improvement. The reference
// points into m, which has to outlive it.
const TimeMeasures& JudgedTimes(const Measures& m)
{
    switch (m.mode) {
    case Mode::B: return m.goNoGo.hitTimes;
    case Mode::C: return m.choice.correctTimes;
    default: return m.times;
    }
}

// Returns false when reading failed. A period with nothing in it is a success with empty measures,
// which MakeTable then puts into words. hasBefore tells the caller whether the second set means
// anything.
bool ReadPeriod(Reader& log, Mode mode, Period period, std::int64_t nowMillis, PeriodMeasures* measures)
{
    *measures = {};
    // The reset above puts both back to Mode::A. The mode has to be set again here because the
    // return for no sessions comes before any reading, and MakeTable chooses its rows by it.
    measures->now.mode = measures->before.mode = mode;
    AnswerQuery now, before;
    switch (period) {
    case Period::LastSession: {
        std::vector<std::int64_t> ids;
        if (!log.LatestSessions(mode, 2, &ids))
            return false;
        if (ids.empty())
            return true;
        // The first id is taken as the current session and the second as the one before, so the
        // list has to come newest first.
        now.session = ids[0];
        // With a single session there is nothing earlier, and hasBefore stays false.
        if (ids.size() > 1) {
            before.session = ids[1];
            measures->hasBefore = true;
        }
        break;
    }
    case Period::LastWeek:
    case Period::LastMonth: {
        const std::int64_t days = period == Period::LastWeek ? 7 : 30;
        // Both spans have the same length and meet at one instant. For a week, now starts 7 days
        // ago, and before runs from 14 days ago to 7 days ago.
        now.fromMillis = nowMillis - days * kDayMs;
        before.fromMillis = nowMillis - 2 * days * kDayMs;
        before.toMillis = now.fromMillis;
        measures->hasBefore = true;
        break;
    }
    // The query keeps its defaults, with no session or dates set, and there is no earlier period
    // to read.
    case Period::AllTime: break;
    }
    if (!Read(log, mode, now, &measures->now))
        return false;
    // The second read is skipped when there is no period before, and before then keeps its empty
    // measures.
    return !measures->hasBefore || Read(log, mode, before, &measures->before);
}

// The mode of now decides which rows there are, and the same functions are run on before, so both
// have to be of one mode. before may be null.
Table MakeTable(const Measures& now, const Measures* before, char language)
{
    Table table;
    if (now.mode == Mode::Pvt) {
        AddPvtRows(table, now, before, language);
        return table;
    }
    table.about = ChooseText(language, words::kAboutTimes);
    // value is a function of Measures, called once for each period; without an earlier one the
    // second cell is an empty string, not a dash.
    auto add = [&](const LangText& name, auto value) {
        table.rows.push_back({ChooseText(language, name), value(now), before ? value(*before) : std::string()});
    };
    auto count = [](int Measures::*field) { return [field](const Measures& m) { return std::to_string(m.*field); }; };
    // The set of times is chosen by a plain function pointer, so the lambdas passed as of cannot
    // capture anything. Ms looks at the count of that same set, so each median has a dash of its
    // own when its list is empty.
    auto ms = [](double TimeMeasures::*field, const TimeMeasures& (*of)(const Measures&)) {
        return [field, of](const Measures& m) { return Ms(of(m), of(m).*field); };
    };
    // The return type has to be spelled out: left to itself the lambda would return a copy and
    // would not convert to the pointer type that ms takes.
    auto times = [](const Measures& m) -> const TimeMeasures& { return m.times; };
    add(words::kReactions, [](const Measures& m) { return std::to_string(m.times.count); });
    add(words::kMedian, ms(&TimeMeasures::median, times));
    add(words::kMean, ms(&TimeMeasures::mean, times));
    add(words::kSd, ms(&TimeMeasures::sd, times));
    // One time alone has a cv of 0, which would read as perfect steadiness, so at least two are
    // asked for.
    add(words::kCv, [](const Measures& m) { return m.times.count > 1 ? Share(m.times.cv) : std::string("—"); });
    add(words::kFastest, ms(&TimeMeasures::fastest, times));
    add(words::kP10, ms(&TimeMeasures::p10, times));
    add(words::kP90, ms(&TimeMeasures::p90, times));
    add(words::kAnticipations, [](const Measures& m) { return std::to_string(m.times.anticipations); });
    add(words::kSlow, [](const Measures& m) { return std::to_string(m.times.slow); });
    add(words::kFalseStarts, count(&Measures::falseStarts));
    if (now.mode == Mode::B) {
        add(words::kHits, [](const Measures& m) { return std::to_string(m.goNoGo.hits); });
        add(words::kOmissions, [](const Measures& m) { return std::to_string(m.goNoGo.omissions); });
        add(words::kCommissions, [](const Measures& m) { return std::to_string(m.goNoGo.commissions); });
        // The stored rate is 0 both when no red square was hit and when there were none, so the
        // counts are checked to tell the two apart. The false-alarm rate below does the same with
        // the green squares.
        add(words::kHitRate, [](const Measures& m) {
            return m.goNoGo.hits + m.goNoGo.omissions > 0 ? Share(m.goNoGo.hitRate) : std::string("—");
        });
        add(words::kFalseAlarmRate, [](const Measures& m) {
            return m.goNoGo.commissions + m.goNoGo.correctRejections > 0 ? Share(m.goNoGo.falseAlarmRate)
                                                                         : std::string("—");
        });
        add(words::kDPrime, [](const Measures& m) {
            // A value of 0 is a true result here, meaning that red and green were told apart no
            // better than by chance; the dash is for squares of one colour only.
            return m.goNoGo.dPrime ? Format("%.2f", *m.goNoGo.dPrime) : std::string("—");
        });
        add(words::kHitMedian, ms(&TimeMeasures::median, [](const Measures& m) -> const TimeMeasures& {
                return m.goNoGo.hitTimes;
            }));
    } else if (now.mode == Mode::C) {
        add(words::kAccuracy, [](const Measures& m) {
            return m.choice.correct + m.choice.errors > 0 ? Share(m.choice.accuracy) : std::string("—");
        });
        add(words::kEfficiency, [](const Measures& m) {
            // The optional is empty when no correct answer had a time, even if some were counted
            // as correct.
            return m.choice.inverseEfficiency ? Format("%.1f ms", *m.choice.inverseEfficiency) : std::string("—");
        });
        add(words::kCorrectMedian, ms(&TimeMeasures::median, [](const Measures& m) -> const TimeMeasures& {
                return m.choice.correctTimes;
            }));
        add(words::kErrorMedian, ms(&TimeMeasures::median, [](const Measures& m) -> const TimeMeasures& {
                return m.choice.errorTimes;
            }));
        add(words::kLeftMedian, ms(&TimeMeasures::median, [](const Measures& m) -> const TimeMeasures& {
                return m.choice.leftCorrectTimes;
            }));
        add(words::kRightMedian, ms(&TimeMeasures::median, [](const Measures& m) -> const TimeMeasures& {
                return m.choice.rightCorrectTimes;
            }));
        add(words::kHandErrors, [](const Measures& m) {
            return std::to_string(m.choice.leftErrors) + " / " + std::to_string(m.choice.rightErrors);
        });
    }
    // For 6 errors among 120 answers this reads "6 of 120 (5.0 %)" in English. language is
    // captured by value because the text is chosen inside the function.
    add(words::kErrors, [language](const Measures& m) {
        return m.answers > 0 ? Format(ChooseText(language, words::kOf), m.errors, m.answers, 100.0 * ErrorShare(m))
                             : std::string("—");
    });
    // An empty current period is reported first, even if the earlier one is empty too. Compare is
    // reached only with answers on both sides.
    if (now.answers == 0)
        table.comparison = ChooseText(language, words::kNothingNow);
    else if (!before || before->answers == 0)
        table.comparison = ChooseText(language, words::kNothingBefore);
    else
        table.comparison = Compare(now, *before, language);
    return table;
}

std::string Caption(const Table& table)
{
    // The comparison comes first and the note goes on a line of its own below it.
    return table.about.empty() ? table.comparison : table.comparison + "\n" + table.about;
}

// Builds one sentence from a part on speed and a part on mistakes. The speed part is left out when
// either period has no time to judge by, and the mistakes part is there in any case.
std::string Compare(const Measures& now, const Measures& before, char language)
{
    std::string said;
    const TimeMeasures &a = JudgedTimes(now), &b = JudgedTimes(before);
    if (a.count > 0 && b.count > 0) {
        // Medians of 280.0 before and 292.6 now give -12.6, which rounds to -13 and is said as
        // slower by 13 ms.
        const long gain = std::lround(b.median - a.median);
        said = gain > 0   ? Format(ChooseText(language, words::kFaster), static_cast<int>(gain))
               : gain < 0 ? Format(ChooseText(language, words::kSlower), static_cast<int>(-gain))
                          : std::string(ChooseText(language, words::kAsFast));
    }
    // Mistakes compared as shares of the answers, to a tenth of a percent.
    const long change = std::lround(1000.0 * (ErrorShare(now) - ErrorShare(before)));
    // change is now minus before, the other way round from gain, so a negative value means fewer
    // mistakes. 4 errors in 200 against 5 in 200 gives 20 - 25 = -5. Shares are used because the
    // two periods rarely hold the same number of answers.
    const char* mistakes = ChooseText(language, change < 0 ? words::kFewer : change > 0 ? words::kMore : words::kAsMany);
    said += (said.empty() ? "" : ", ") + std::string(mistakes);
    return Format(ChooseText(language, words::kAgainst), said.c_str());
}

// The 43 names match the entries of fields in CsvRow by position alone, so a column has to be
// added, moved or removed in both places at once.
std::string MeasuresCsvHeader()
{
    return "level,session,series,mode,start,excluded,answers,reactions,median_ms,mean_ms,sd_ms,cv,fastest_ms,"
           "p10_ms,p90_ms,anticipations,slow,false_starts,errors,hits,omissions,commissions,hit_rate,"
           "false_alarm_rate,d_prime,hit_median_ms,accuracy,correct_median_ms,error_median_ms,"
           "inverse_efficiency_ms,test,tests,stopped_tests,lapses,timeouts,mean_speed,fastest10_ms,slowest10_speed,"
           "performance,participant,session_label,protocol,group\n";
}

namespace {

// One row; for the PVT, of one form (-1: none), whose whole tests' responses its
// times are.
// A CSV field: quoted where a comma, a quote or a line break would break the row.
std::string Quoted(const std::string& text)
{
    // Plain text goes out as it is, so the usual protocol name carries no quotes.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    // A quote inside a quoted field is written twice: 5" square becomes "5"" square" with its
    // outer quotes.
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Builds one line, with a field for every column whatever the mode. Columns of another mode stay
// empty rather than 0, so the file can hold all modes without inventing results.
std::string CsvRow(const char* level, std::int64_t session, std::int64_t series, std::int64_t startUtcMillis,
                   int offsetMinutes, bool excluded, const Measures& m, int form, const Session* study)
{
    const bool b = m.mode == Mode::B, c = m.mode == Mode::C, p = m.mode == Mode::Pvt;
    // Stands in when there is no form, so that the code below can read pt without asking. Its
    // counts of 0 also make scored and timed false.
    const PvtTests none;
    const PvtTests& pt = form >= 0 ? m.pvt[form] : none;
    // For the PVT the times of this form are taken, since m.times mixes both forms.
    const TimeMeasures& t = p ? pt.times : m.times;
    auto ms = [](const TimeMeasures& of, double value) { return of.count > 0 ? Format("%.3f", value) : std::string(); };
    const GoNoGo& g = m.goNoGo;
    const Choice& ch = m.choice;
    const pvt::Scores& ps = pt.scores;
    // Two levels, as in the table: counts need a whole test, while speeds and the fastest and
    // slowest tenths also need a valid response.
    const bool scored = p && pt.whole > 0, timed = scored && ps.responses > 0;
    // Ids of 0 or less are written as empty, which is how a session's own row shows that it stands
    // for no single series. The answers figure is that of the whole mode, so the two rows of a
    // session with both PVT forms repeat it and should not be added up.
    const std::string fields[] = {
        level,
        session > 0 ? std::to_string(session) : std::string(),
        series > 0 ? std::to_string(series) : std::string(),
        NameOf(m.mode),
        IsoLocal(startUtcMillis, offsetMinutes),
        excluded ? "1" : "0",
        std::to_string(m.answers),
        std::to_string(t.count),
        ms(t, t.median),
        ms(t, t.mean),
        ms(t, t.sd),
        t.count > 1 ? Format("%.4f", t.cv) : std::string(),
        ms(t, t.fastest),
        ms(t, t.p10),
        ms(t, t.p90),
        // The PVT counts its own: anticipations are its false starts, slow answers its lapses.
        p ? std::string() : std::to_string(t.anticipations),
        p ? std::string() : std::to_string(t.slow),
        p ? (scored ? std::to_string(ps.falseStarts) : std::string()) : std::to_string(m.falseStarts),
        p ? (scored ? std::to_string(ps.falseStarts + ps.lapses) : std::string()) : std::to_string(m.errors),
        b ? std::to_string(g.hits) : std::string(),
        b ? std::to_string(g.omissions) : std::string(),
        b ? std::to_string(g.commissions) : std::string(),
        b && g.hits + g.omissions > 0 ? Format("%.4f", g.hitRate) : std::string(),
        b && g.commissions + g.correctRejections > 0 ? Format("%.4f", g.falseAlarmRate) : std::string(),
        b && g.dPrime ? Format("%.4f", *g.dPrime) : std::string(),
        b ? ms(g.hitTimes, g.hitTimes.median) : std::string(),
        c && ch.correct + ch.errors > 0 ? Format("%.4f", ch.accuracy) : std::string(),
        c ? ms(ch.correctTimes, ch.correctTimes.median) : std::string(),
        c ? ms(ch.errorTimes, ch.errorTimes.median) : std::string(),
        c && ch.inverseEfficiency ? Format("%.3f", *ch.inverseEfficiency) : std::string(),
        p && form >= 0 ? pvt::RulesOf(static_cast<pvt::Test>(form)).name : std::string(),
        p ? std::to_string(pt.whole) : std::string(),
        p ? std::to_string(pt.stopped) : std::string(),
        scored ? std::to_string(ps.lapses) : std::string(),
        scored ? std::to_string(ps.timeouts) : std::string(),
        timed ? Format("%.4f", ps.meanSpeed) : std::string(),
        timed ? Format("%.3f", ps.fastest10Ms) : std::string(),
        timed ? Format("%.4f", ps.slowest10Speed) : std::string(),
        scored ? Format("%.4f", ps.performance) : std::string(),
        study ? study->participant : std::string(),
        study ? study->label : std::string(),
        study ? Quoted(study->protocol) : std::string(),
        study && study->group > 0 ? std::to_string(study->group) : std::string(),
    };
    std::string line;
    // An empty line marks the first field, which is why level must not be an empty string: the
    // comma after it would be lost.
    for (const auto& f : fields)
        line += (line.empty() ? "" : ",") + f;
    return line + "\n";
}

}  // namespace

// Returns whole lines with their line breaks, ready to be joined. That is one line for most modes,
// but two for PVT measures in which both forms were played.
std::string MeasuresCsvRow(const char* level, std::int64_t session, std::int64_t series, std::int64_t startUtcMillis,
                           int offsetMinutes, bool excluded, const Measures& m, const Session* study)
{
    if (m.mode != Mode::Pvt)
        return CsvRow(level, session, series, startUtcMillis, offsetMinutes, excluded, m, -1, study);
    // The PVT's forms are scored apart: a row for each form played.
    std::string rows;
    // A form with nothing but stopped tests gets its row too, with the number of tests but no
    // scores.
    for (int f = 0; f < kPvtForms; ++f)
        if (m.pvt[f].whole + m.pvt[f].stopped > 0)
            rows += CsvRow(level, session, series, startUtcMillis, offsetMinutes, excluded, m, f, study);
    // PVT measures without a test of either form still give one row, with the test column empty,
    // so the session or series does not vanish from the file.
    return rows.empty() ? CsvRow(level, session, series, startUtcMillis, offsetMinutes, excluded, m, -1, study) : rows;
}

// Returns the number of rows below the header, or -1 with the reason in *error, which is written
// to without a check and so must not be null.
int ExportMeasures(const std::string& databasePath, const std::string& csvPath, std::string* error)
{
    const auto log = OpenForExport(databasePath, csvPath, error);
    if (!log)
        return -1;
    // Each session's participant, label, protocol and group.
    std::vector<KeptSession> kept;
    // All sessions are read before the walk begins, so that each row can look up its study by
    // session id.
    if (!log->ReadSessions(&kept)) {
        *error = "cannot read " + databasePath;
        return -1;
    }
    std::map<std::int64_t, Session> studies;
    for (const KeptSession& s : kept)
        studies[s.session.id] = s.session;
    // The pointer leads into studies, which is not changed after this point, so it stays valid
    // while a row is built. A session with no participant gives null, which leaves the last four
    // columns empty even if it has a label or protocol.
    auto studyOf = [&](std::int64_t id) -> const Session* {
        const auto found = studies.find(id);
        return found == studies.end() || found->second.participant.empty() ? nullptr : &found->second;
    };
    // A session's rows are gathered while it is read (a run's own row before its
    // series', the runs in the order they began) and written when it ends.
    struct RunRows {
        // The sort key of a run within its session.
        std::int64_t firstId;
        std::string text;
    };
    // Shared by the two callbacks below: the finished runs of the session being read, its id, and
    // the rows of series that still wait for their run.
    std::vector<RunRows> session;
    std::int64_t sessionOf = 0;
    std::string seriesRows;
    int rows = 0;
    bool read = true;
    std::string why;
    // The callback returns false when reading or writing failed, and a false result here covers
    // both; read is kept outside it so that the two can be told apart afterwards.
    const bool written = File::ReplaceWith(
        csvPath,
        [&](const File::Writer& write) {
            if (!write(MeasuresCsvHeader()))
                return false;
            bool ok = true;
            // Puts the gathered runs in order, writes them and empties the list for the next
            // session. After one failed write ok stays false and nothing more is written, though
            // the list is still cleared.
            auto flush = [&] {
                std::sort(session.begin(), session.end(),
                          [](const RunRows& a, const RunRows& b) { return a.firstId < b.firstId; });
                for (const RunRows& run : session)
                    ok = ok && write(run.text);
                session.clear();
            };
            read = sessions::ForEachRun(
                *log,
                [&](const sessions::SeriesMeasures& s) {
                    // A series is marked as excluded when it was excluded itself or when its whole
                    // session was. Its row is held back here, since the row of its run has to
                    // stand above it.
                    seriesRows += MeasuresCsvRow("series", s.session, s.id, s.utcMillis, s.utcOffsetMinutes,
                                                 s.excluded || s.sessionExcluded, s.measures, studyOf(s.session));
                },
                [&](const sessions::RunMeasures& run) {
                    // A new session id means that the one before is complete. This has to happen
                    // before sessionOf changes and before the new run is added, or runs of two
                    // sessions would be sorted together.
                    if (!session.empty() && run.session != sessionOf)
                        flush();
                    sessionOf = run.session;
                    std::string text = MeasuresCsvRow("session", run.session, 0, run.utcMillis, run.utcOffsetMinutes,
                                                      run.excluded, run.counted, studyOf(run.session));
                    // Takes all series rows gathered since the last run, so it counts on the
                    // series of a run being reported before the run itself. Clearing them keeps
                    // them from turning up again under the next run.
                    text += seriesRows;
                    seriesRows.clear();
                    rows += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
                    session.push_back({run.firstId, std::move(text)});
                });
            // No further run follows the last session to set off its writing, so it is written
            // here.
            flush();
            return read && ok;
        },
        &why);
    // Checked before written, because a failed read makes the callback return false as well, and
    // the message would then blame the CSV file.
    if (!read) {
        *error = "cannot read " + databasePath;
        return -1;
    }
    if (!written) {
        *error = "cannot write " + csvPath + ": " + why;
        return -1;
    }
    return rows;
}

}  // namespace history::measures
