#include "history/measures/MeasuresTable.h"

#include <cmath>

#include "history/Csv.h"
#include "history/sessions/SessionTable.h"
#include "platform/File.h"
#include "history/sqlite/SqliteHistory.h"
#include "text/Format.h"

namespace history::measures {

namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

namespace words {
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
constexpr LangText kAnticipations = {"Anticipations (< 100 ms)", "Uprezhdenija (< 100 ms)",
                                     "Išankstiniai (< 100 ms)", "Isankstiniai (< 100 ms)"};
constexpr LangText kSlow = {"Slow answers (≥ 500 ms)", "Medlennqe otvetq (>= 500 ms)", "Lėti atsakymai (≥ 500 ms)",
                            "Leti atsakymai (>= 500 ms)"};
constexpr LangText kFalseStarts = {"False starts", "Fal'starty", "Klaidingi startai", "Klaidingi startai"};
constexpr LangText kErrors = {"Errors, all kinds", "Oshibki, vse", "Klaidos, visos", "Klaidos, visos"};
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
constexpr LangText kNothingNow = {"No answers in this period.", "V etom periode otvetov net.",
                                  "Šiuo laikotarpiu atsakymų nėra.", "Siuo laikotarpiu atsakymu nera."};
}  // namespace words

bool Read(SqliteHistory& log, AnswerQuery query, std::vector<Answer>* answers)
{
    query.excludedToo = false;
    return log.ReadAnswers(query, [answers](const StoredAnswer& row) {
        answers->push_back(row.answer);
        return true;
    });
}

std::string Ms(const TimeMeasures& t, double value)
{
    return t.count > 0 ? Format("%.1f ms", value) : std::string("—");
}

std::string Share(double rate)
{
    return Format("%.1f %%", 100.0 * rate);
}

// The share of answers that were errors of any kind.
double ErrorShare(const Measures& m)
{
    return m.answers > 0 ? static_cast<double>(m.errors) / m.answers : 0.0;
}

}  // namespace

const TimeMeasures& JudgedTimes(const Measures& m)
{
    switch (m.mode) {
    case 'b': return m.goNoGo.hitTimes;
    case 'c': return m.choice.correctTimes;
    default: return m.times;
    }
}

bool ReadPeriod(SqliteHistory& log, char mode, Period period, std::int64_t nowMillis, PeriodAnswers* answers)
{
    *answers = {};
    AnswerQuery now, before;
    now.mode = before.mode = mode;
    switch (period) {
    case Period::LastSession: {
        std::vector<std::int64_t> ids;
        if (!log.LatestSessions(mode, 2, &ids))
            return false;
        if (ids.empty())
            return true;
        now.session = ids[0];
        if (ids.size() > 1) {
            before.session = ids[1];
            answers->hasBefore = true;
        }
        break;
    }
    case Period::LastWeek:
    case Period::LastMonth: {
        const std::int64_t days = period == Period::LastWeek ? 7 : 30;
        now.fromMillis = nowMillis - days * kDayMs;
        before.fromMillis = nowMillis - 2 * days * kDayMs;
        before.toMillis = now.fromMillis;
        answers->hasBefore = true;
        break;
    }
    case Period::AllTime: break;
    }
    if (!Read(log, now, &answers->now))
        return false;
    return !answers->hasBefore || Read(log, before, &answers->before);
}

Table MakeTable(const Measures& now, const Measures* before, char language)
{
    Table table;
    auto add = [&](const LangText& name, auto value) {
        table.rows.push_back({ChooseText(language, name), value(now), before ? value(*before) : std::string()});
    };
    auto count = [](int Measures::*field) { return [field](const Measures& m) { return std::to_string(m.*field); }; };
    auto ms = [](double TimeMeasures::*field, const TimeMeasures& (*of)(const Measures&)) {
        return [field, of](const Measures& m) { return Ms(of(m), of(m).*field); };
    };
    auto times = [](const Measures& m) -> const TimeMeasures& { return m.times; };
    add(words::kReactions, [](const Measures& m) { return std::to_string(m.times.count); });
    add(words::kMedian, ms(&TimeMeasures::median, times));
    add(words::kMean, ms(&TimeMeasures::mean, times));
    add(words::kSd, ms(&TimeMeasures::sd, times));
    add(words::kCv, [](const Measures& m) { return m.times.count > 1 ? Share(m.times.cv) : std::string("—"); });
    add(words::kFastest, ms(&TimeMeasures::fastest, times));
    add(words::kP10, ms(&TimeMeasures::p10, times));
    add(words::kP90, ms(&TimeMeasures::p90, times));
    add(words::kAnticipations, [](const Measures& m) { return std::to_string(m.times.anticipations); });
    add(words::kSlow, [](const Measures& m) { return std::to_string(m.times.slow); });
    add(words::kFalseStarts, count(&Measures::falseStarts));
    if (now.mode == 'b') {
        add(words::kHits, [](const Measures& m) { return std::to_string(m.goNoGo.hits); });
        add(words::kOmissions, [](const Measures& m) { return std::to_string(m.goNoGo.omissions); });
        add(words::kCommissions, [](const Measures& m) { return std::to_string(m.goNoGo.commissions); });
        add(words::kHitRate, [](const Measures& m) {
            return m.goNoGo.hits + m.goNoGo.omissions > 0 ? Share(m.goNoGo.hitRate) : std::string("—");
        });
        add(words::kFalseAlarmRate, [](const Measures& m) {
            return m.goNoGo.commissions + m.goNoGo.correctRejections > 0 ? Share(m.goNoGo.falseAlarmRate)
                                                                         : std::string("—");
        });
        add(words::kDPrime, [](const Measures& m) {
            return m.goNoGo.dPrime ? Format("%.2f", *m.goNoGo.dPrime) : std::string("—");
        });
        add(words::kHitMedian, ms(&TimeMeasures::median, [](const Measures& m) -> const TimeMeasures& {
                return m.goNoGo.hitTimes;
            }));
    } else if (now.mode == 'c') {
        add(words::kAccuracy, [](const Measures& m) {
            return m.choice.correct + m.choice.errors > 0 ? Share(m.choice.accuracy) : std::string("—");
        });
        add(words::kEfficiency, [](const Measures& m) {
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
    add(words::kErrors, [language](const Measures& m) {
        return m.answers > 0 ? Format(ChooseText(language, words::kOf), m.errors, m.answers, 100.0 * ErrorShare(m))
                             : std::string("—");
    });
    if (now.answers == 0)
        table.comparison = ChooseText(language, words::kNothingNow);
    else if (!before || before->answers == 0)
        table.comparison = ChooseText(language, words::kNothingBefore);
    else
        table.comparison = Compare(now, *before, language);
    return table;
}

std::string Compare(const Measures& now, const Measures& before, char language)
{
    std::string said;
    const TimeMeasures &a = JudgedTimes(now), &b = JudgedTimes(before);
    if (a.count > 0 && b.count > 0) {
        const long gain = std::lround(b.median - a.median);
        said = gain > 0   ? Format(ChooseText(language, words::kFaster), static_cast<int>(gain))
               : gain < 0 ? Format(ChooseText(language, words::kSlower), static_cast<int>(-gain))
                          : std::string(ChooseText(language, words::kAsFast));
    }
    // Mistakes compared as shares of the answers, to a tenth of a percent.
    const long change = std::lround(1000.0 * (ErrorShare(now) - ErrorShare(before)));
    const char* mistakes = ChooseText(language, change < 0 ? words::kFewer : change > 0 ? words::kMore : words::kAsMany);
    said += (said.empty() ? "" : ", ") + std::string(mistakes);
    return Format(ChooseText(language, words::kAgainst), said.c_str());
}

std::string MeasuresCsvHeader()
{
    return "level,session,series,mode,start,excluded,answers,reactions,median_ms,mean_ms,sd_ms,cv,fastest_ms,"
           "p10_ms,p90_ms,anticipations,slow,false_starts,errors,hits,omissions,commissions,hit_rate,"
           "false_alarm_rate,d_prime,hit_median_ms,accuracy,correct_median_ms,error_median_ms,"
           "inverse_efficiency_ms\n";
}

std::string MeasuresCsvRow(const char* level, std::int64_t session, std::int64_t series, std::int64_t startUtcMillis,
                           int offsetMinutes, bool excluded, const Measures& m)
{
    const TimeMeasures& t = m.times;
    auto ms = [](const TimeMeasures& of, double value) { return of.count > 0 ? Format("%.3f", value) : std::string(); };
    const bool b = m.mode == 'b', c = m.mode == 'c';
    const GoNoGo& g = m.goNoGo;
    const Choice& ch = m.choice;
    const std::string fields[] = {
        level,
        session > 0 ? std::to_string(session) : std::string(),
        series > 0 ? std::to_string(series) : std::string(),
        std::string(1, static_cast<char>(m.mode - 'a' + 'A')),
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
        std::to_string(t.anticipations),
        std::to_string(t.slow),
        std::to_string(m.falseStarts),
        std::to_string(m.errors),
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
    };
    std::string line;
    for (const auto& f : fields)
        line += (line.empty() ? "" : ",") + f;
    return line + "\n";
}

int ExportMeasures(const std::string& databasePath, const std::string& csvPath, std::string* error)
{
    if (const auto missing = MissingFolderError(csvPath)) {
        *error = *missing;
        return -1;
    }
    Problem problem;
    const auto log = SqliteHistory::OpenForReading(databasePath, &problem);
    if (!log) {
        *error = ProblemOfDatabase(databasePath, problem);
        return -1;
    }
    std::vector<sessions::Run> runs;
    if (!sessions::ReadRuns(*log, &runs)) {
        *error = "cannot read " + databasePath;
        return -1;
    }
    int rows = 0;
    std::string why;
    const bool written = File::ReplaceWith(
        csvPath,
        [&](const File::Writer& write) {
            std::string text = MeasuresCsvHeader();
            for (const sessions::Run& run : runs) {
                text += MeasuresCsvRow("session", run.session, 0, run.utcMillis, run.utcOffsetMinutes, run.excluded,
                                       Measure(run.mode, run.counted));
                ++rows;
                for (const sessions::Run::Series& s : run.series) {
                    text += MeasuresCsvRow("series", run.session, s.id, s.utcMillis, s.utcOffsetMinutes,
                                           s.excluded || run.excluded, Measure(run.mode, s.answers));
                    ++rows;
                }
            }
            return write(text);
        },
        &why);
    if (!written) {
        *error = "cannot write " + csvPath + ": " + why;
        return -1;
    }
    return rows;
}

}  // namespace history::measures
