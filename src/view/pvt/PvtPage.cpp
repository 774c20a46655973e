/*
 * Runs the vigilance test on its page: offers or chooses a test, times counters and presses, hands
 * each trial and then the whole series to the history, and draws every stage. Start creates the
 * procedure in m_pvt, and timer ticks ask it what is due. A due counter is only flagged by the
 * tick; the next paint draws it, reads its onset and sets the timer again. Keys go through OnKey
 * to Respond, and both presses and ticks can bring the test to End. The finished procedure stays
 * in m_pvt, because the scores are drawn from it until Leave clears it.
 */
#include "view/pvt/PvtPage.h"

#include <algorithm>

#include "pvt/Digits.h"
#include "text/Format.h"
#include "text/Language.h"
#include "view/VeskView.h"  // the keys
#include "view/study/StudyHints.h"

namespace {

// The switch has no default, so a compiler that warns of unhandled enumerators will point here
// when a verdict is added. The last return serves only values outside the four.
history::Verdict VerdictOf(pvt::Verdict verdict)
{
    switch (verdict) {
    case pvt::Verdict::Reaction: return history::Verdict::Reaction;
    case pvt::Verdict::Lapse: return history::Verdict::Lapse;
    case pvt::Verdict::FalseStart: return history::Verdict::FalseStart;
    case pvt::Verdict::Timeout: return history::Verdict::Timeout;
    }
    return history::Verdict::Reaction;
}

// While the counter runs it is drawn again this often (a frame or less).
constexpr unsigned kCounterRedrawMs = 10;
constexpr unsigned kTimeoutBeepHz = 1000;
constexpr unsigned kTimeoutBeepMs = 300;
constexpr int kDigitHeight = 72;
constexpr const char* kPracticeSetting = "pvt_practice";

// Each text holds its four wordings in one order: English, Russian in Latin letters, Lithuanian,
// and Lithuanian without its diacritics. Where a text takes arguments, all four wordings must take
// the same ones in the same order, since one argument list serves whichever is chosen.
constexpr LangText kTitle = {"PVT: psychomotor vigilance test.", "PVT: test psixomotornoy bditel'nosti.",
                             "PVT: psichomotorinio budrumo testas.", "PVT: psichomotorinio budrumo testas."};
constexpr LangText kHowTo = {
    "A red counter appears at random moments. As soon as you see it, push any key or mouse button: it stops at "
    "your reaction time. Do not push before it appears.",
    "Krasnqy stcotcik poyavlyaetsa v slutcaynqe momentq. Kak tol'ko uvidite ego, jmite liubuyu klavicu ili knopku "
    "mqci: on ostanovitsa na vremeni reaktsqi. Ne jmite ran'ce.",
    "Raudonas skaitiklis pasirodo atsitiktiniu metu. Vos jį pamatęs, spausk bet kurį klavišą ar pelės mygtuką: jis "
    "sustos ties reakcijos laiku. Nespausk anksčiau.",
    "Raudonas skaitiklis pasirodo atsitiktiniu metu. Vos ji pamates, spausk bet kuri klavisa ar peles mygtuka: jis "
    "sustos ties reakcijos laiku. Nespausk anksciau."};
constexpr LangText kFalseStartHow = {
    "A push before it is a false start, shown as \"FS\".", "Najatie do nego - fal'start, pokazqvaetsa \"FS\".",
    "Paspaudimas prieš jį - falstartas, rodomas \"FS\".", "Paspaudimas pries ji - falstartas, rodomas \"FS\"."};
constexpr LangText kOffered = {"%s: %d minutes, counters at random moments %d-%d s apart.",
                               "%s: %d minut, stcotciki tcerez slutcajnqe %d-%d s.",
                               "%s: %d min., skaitikliai atsitiktiniu metu kas %d-%d s.",
                               "%s: %d min., skaitikliai atsitiktiniu metu kas %d-%d s."};
constexpr LangText kStartHint = {"Any key - start.  [Esc] - index page.", "Liubaya klavica - start.  [Esc] - indeks.",
                                 "Bet kuris klavišas - pradėti.  [Esc] - indekso puslapis.",
                                 "Bet kuris klavisas - pradeti.  [Esc] - indekso puslapis."};
// The lapse threshold is filled in from the test's rules, but the 30 s is part of the words, here
// and in kTimeouts, and has to be changed by hand.
constexpr LangText kScoresHow = {
    "A lapse: a response of %d ms or more, or none in 30 s. Performance score: the share of trials that were "
    "neither lapses nor false starts.",
    "Proval: otvet %d ms i bolee ili net otveta 30 s. Pokazatel': dolya popqtok bez provalov i fal'startov.",
    "Praleidimas: atsakymas per %d ms ar ilgiau arba jokio per 30 s. Rezultatas: bandymų be praleidimų ir "
    "falstartų dalis.",
    "Praleidimas: atsakymas per %d ms ar ilgiau arba jokio per 30 s. Rezultatas: bandymu be praleidimu ir "
    "falstartu dalis."};
// The key and the length are both written out here and in kChoosePvt, so they must agree with the
// keys OnKey tests and with the minutes in the test's rules.
constexpr LangText kChooseB = {"[3] - PVT-B, 3 minutes.", "[3] - PVT-B, 3 minutq.", "[3] - PVT-B, 3 minutės.",
                               "[3] - PVT-B, 3 minutes."};
constexpr LangText kChoosePvt = {"[1] - PVT, 10 minutes.", "[1] - PVT, 10 minut.", "[1] - PVT, 10 minučių.",
                                 "[1] - PVT, 10 minuciu."};
constexpr LangText kPracticeOn = {"[H] - first a minute for practice, not scored: on.",
                                  "[H] - snatcala minuta dlja praktiki, bez podstcota: vkl.",
                                  "[H] - pirmiausia minutė pratyboms, neskaičiuojama: įjungta.",
                                  "[H] - pirmiausia minute pratyboms, neskaiciuojama: ijungta."};
constexpr LangText kPracticeOff = {"[H] - first a minute for practice, not scored: off.",
                                   "[H] - snatcala minuta dlja praktiki, bez podstcota: vqkl.",
                                   "[H] - pirmiausia minutė pratyboms, neskaičiuojama: išjungta.",
                                   "[H] - pirmiausia minute pratyboms, neskaiciuojama: isjungta."};
constexpr LangText kEscHint = {"[Esc] - index page.", "[Esc] - indeksnaya stranitsa.", "[Esc] - indekso puslapis.",
                               "[Esc] - indekso puslapis."};
constexpr LangText kRunning = {"%s, %d minutes. [Esc] - stop.", "%s, %d minut. [Esc] - stop.",
                               "%s, %d min. [Esc] - sustabdyti.", "%s, %d min. [Esc] - sustabdyti."};
constexpr LangText kRunningAfterPractice = {"%s, %d minutes after a minute's practice. [Esc] - stop.",
                                            "%s, %d minut posle minutq praktiki. [Esc] - stop.",
                                            "%s, %d min. po pratybų minutės. [Esc] - sustabdyti.",
                                            "%s, %d min. po pratybu minutes. [Esc] - sustabdyti."};
constexpr LangText kResultsTitle = {"%s: results.", "%s: rezultatq.", "%s: rezultatai.", "%s: rezultatai."};
constexpr LangText kStoppedTitle = {"%s stopped after %d:%02d: not scored as a whole.",
                                    "%s ostanovlen tcerez %d:%02d: ne stcitaetsa tselikom.",
                                    "%s sustabdytas po %d:%02d: neskaičiuojamas kaip visas.",
                                    "%s sustabdytas po %d:%02d: neskaiciuojamas kaip visas."};
constexpr LangText kResponses = {"Valid responses: %d", "Vernqe otvetq: %d", "Tinkami atsakymai: %d",
                                 "Tinkami atsakymai: %d"};
constexpr LangText kMedian = {"Median RT: %.1f ms", "Mediana VR: %.1f ms", "RL mediana: %.1f ms", "RL mediana: %.1f ms"};
constexpr LangText kMean = {"Mean RT: %.1f ms", "Srednee VR: %.1f ms", "RL vidurkis: %.1f ms", "RL vidurkis: %.1f ms"};
// The per cent sign is doubled because the text passes through Format, where a single one would
// begin an argument.
constexpr LangText kFastest = {"Fastest 10%% RT: %.1f ms", "Bqstrqe 10%% VR: %.1f ms", "Greičiausi 10%% RL: %.1f ms",
                               "Greiciausi 10%% RL: %.1f ms"};
constexpr LangText kSpeed = {"Mean speed 1/RT: %.2f /s", "Srednyaya skorost' 1/VR: %.2f /s",
                             "Vidutinis greitis 1/RL: %.2f /s", "Vidutinis greitis 1/RL: %.2f /s"};
constexpr LangText kSlowest = {"Slowest 10%% 1/RT: %.2f /s", "Medlennqe 10%% 1/VR: %.2f /s",
                               "Lėčiausi 10%% 1/RL: %.2f /s", "Leciausi 10%% 1/RL: %.2f /s"};
constexpr LangText kLapses = {"Lapses (%d ms or more): %d", "Provalq (%d ms i bolee): %d",
                              "Praleidimai (%d ms ir daugiau): %d", "Praleidimai (%d ms ir daugiau): %d"};
constexpr LangText kFalseStarts = {"False starts: %d", "Fal'startq: %d", "Falstartai: %d", "Falstartai: %d"};
constexpr LangText kTimeouts = {"No response in 30 s: %d", "Net otveta 30 s: %d", "Neatsakyta per 30 s: %d",
                                "Neatsakyta per 30 s: %d"};
constexpr LangText kPerformance = {"Performance score: %.1f %%", "Pokazatel': %.1f %%", "Rezultatas: %.1f %%",
                                   "Rezultatas: %.1f %%"};
constexpr LangText kAgainHint = {"[Enter] - again.  [Esc] - index page.", "[Enter] - escio raz.  [Esc] - indeks.",
                                 "[Enter] - dar kartą.  [Esc] - indekso puslapis.",
                                 "[Enter] - dar karta.  [Esc] - indekso puslapis."};
// In a study's protocol Esc asks whether to end the session, and the test is
// not played again.
constexpr LangText kStudyStartHint = {"Any key - start.", "Liubaya klavica - start.", "Bet kuris klavišas - pradėti.",
                                      "Bet kuris klavisas - pradeti."};
// A participant in a protocol that shows no scores sees only that the test is over.
constexpr LangText kDoneTitle = {"%s: the test is over.", "%s: test okontcen.", "%s: testas baigtas.",
                                 "%s: testas baigtas."};

// The scores stand in two columns, at kLeftX and kRightX; rows are kLineStep apart.
constexpr int kLeftX = 30;
constexpr int kRightX = 290;
constexpr int kLineStep = 19;

// The test's keys on its page: 3 (also on the keypad) and 1 choose it, H the
// practice minute.
bool IsKey(unsigned nChar, unsigned digit)
{
    // For digit 3 the codes are 0x33 in the top row and 0x63 on the keypad; for 1 they are 0x31
    // and 0x61.
    return nChar == 0x30 + digit || nChar == 0x60 + digit;
}

constexpr unsigned kTimerId = 1;  // the view's one timer

}  // namespace

// The kept choice is read once, at the first need, and then held in m_practice. Where nothing was
// kept, practice is off.
bool PvtPage::Practice()
{
    if (!m_practice) {
        const auto kept = m_history.Setting(kPracticeSetting);
        m_practice = kept && *kept == "1";
    }
    return *m_practice;
}

// An existing m_pvt is not enough: after the end it remains, in phase Over, to supply the scores.
// No m_pvt means the page shows an offer or the choice of tests.
bool PvtPage::Running() const
{
    return m_pvt && m_pvt->GetPhase() != pvt::Procedure::Phase::Over;
}

// Leave comes first because it clears any earlier offer as well; called after the assignments it
// would wipe the new one. A test still running is ended as stopped.
void PvtPage::Offer(pvt::Test test, std::optional<bool> practice)
{
    Leave();
    m_offered = test;
    m_offeredPractice = practice;
    m_platform.window.Invalidate(true);
}

// Both parameters are taken by value on purpose of safety in the call from OnKey: it passes what
// m_offered and m_pvt hold, and Leave empties those before the values are used.
void PvtPage::Start(pvt::Test test, std::optional<bool> practice)
{
    Leave();
    // A practice choice given by the caller, as with an offer, overrides the one kept from the H
    // key.
    const bool withPractice = practice.value_or(Practice());
    const TimeOfDay now = m_platform.clock.Now();
    // The intervals are drawn from a seed no one can foresee: the moment of the start.
    const auto seed = static_cast<std::uint32_t>(now.seconds * 1000 + now.millis);
    m_pvt.emplace(test, withPractice, seed, m_testMs);
    // Begin must come before ScheduleTimer, which asks the procedure how long to wait from the
    // present tick.
    m_pvt->Begin(m_platform.clock.GetTickCount());
    m_markers.PvtStarted(pvt::RulesOf(test).name, withPractice);
    m_shown = {};
    // End hands over a series only if this count has risen, so it starts again with each test.
    m_nTrialsLogged = 0;
    ScheduleTimer();
    m_platform.window.Invalidate(true);
}

void PvtPage::StopIfRunning()
{
    if (Running())
        End(true);
}

// Can be called in any state. A running test is stopped while m_pvt still exists, since End reads
// its trials and its rules; only then is the procedure dropped.
void PvtPage::Leave()
{
    StopIfRunning();
    // The view has a single timer, so on another page it may be serving that page and is left
    // alone.
    if (m_doc.m_strPage == page::kPvt)
        KillTimer();
    m_pvt.reset();
    m_offered.reset();
    m_offeredPractice.reset();
    m_bCounterDue = false;
    m_shown = {};
}

void PvtPage::KillTimer()
{
    m_platform.window.KillTimer(kTimerId);
}

// Sets the timer for the procedure's next event, or kills it when no test is running. It has to be
// called again after each change of phase, because the wait depends on the phase.
void PvtPage::ScheduleTimer()
{
    if (!Running()) {
        KillTimer();
        return;
    }
    if (m_bCounterDue)
        return;  // the paint shows the counter and sets the timer
    // While the counter runs no tick is read here: this is called by the paint that
    // showed it, where the tick read is the counter's onset.
    const unsigned wait =
        m_pvt->GetPhase() == pvt::Procedure::Phase::Counter
            ? kCounterRedrawMs
            : std::max(1u, static_cast<unsigned>(m_pvt->WaitFrom(m_platform.clock.GetTickCount())));
    // The wait is kCounterRedrawMs while the counter runs; before that it is the time to the next
    // event, with 0 raised to 1 ms.
    m_platform.window.SetTimer(kTimerId, wait);
}

void PvtPage::OnTimer()
{
    // A tick can still arrive after the test ended or while a counter waits for its paint. It is
    // discarded, so the same counter is not made due twice.
    if (!Running() || m_bCounterDue) {
        KillTimer();
        return;
    }
    // One reading serves the whole tick, so what is due, the timeout and the display are judged at
    // the same moment.
    const std::uint32_t now = m_platform.clock.GetTickCount();
    switch (m_pvt->DueAt(now)) {
    case pvt::Procedure::Due::Counter:
        // Shown by the next paint, which times it from its first frame.
        m_bCounterDue = true;
        // No ticks are wanted between here and the paint. Draw sets the timer again once it has
        // the counter's onset.
        KillTimer();
        m_platform.window.Invalidate(true);
        return;
    case pvt::Procedure::Due::Timeout:
        m_markers.TimedOut(Mode::Pvt);
        // The trial is logged before End can run, so that its answer goes to the history ahead of
        // the series and is counted there.
        LogTrial(m_pvt->TimeOut(now));
        m_platform.sound.Beep(kTimeoutBeepHz, kTimeoutBeepMs);
        // Timing out may itself bring the procedure to Over; End is still needed for the markers
        // and the history.
        if (m_pvt->GetPhase() == pvt::Procedure::Phase::Over)
            End(false);
        break;
    case pvt::Procedure::Due::End:
        End(false);
        break;
    case pvt::Procedure::Due::Nothing:
        break;
    }
    // End may have run just above, and then an empty display stands in for the procedure's.
    const pvt::Procedure::Display shown = Running() ? m_pvt->DisplayAt(now) : pvt::Procedure::Display{};
    // Repaints only when the picture would differ: a blank wait causes none, while a running
    // counter causes one whenever its milliseconds have moved on. The end of the test always
    // repaints, to bring up the closing page.
    if (!Running() || shown.kind != m_shown.kind || shown.ms != m_shown.ms) {
        m_shown = shown;
        m_platform.window.Invalidate(true);
    }
    ScheduleTimer();
}

// Returns true when the key was used here. The order of the tests matters: while a test runs, any
// key but Esc is a response, including 1, 3, H and Enter, which have other meanings once it is
// over.
bool PvtPage::OnKey(unsigned nChar, const std::string& input)
{
    CVeskDoc& doc = m_doc;
    if (Running()) {
        if (nChar == vk::kEscape) {
            End(true);
            m_platform.window.Invalidate(true);
            return true;
        }
        doc.m_nAnswerKey = nChar;
        doc.m_dwAnswerTick = m_platform.clock.GetTickCount();
        Respond(input);
        return true;
    }
    // Esc is let through to the caller, so an offer can be declined; every other key accepts it.
    if (m_offered && nChar != vk::kEscape) {
        Start(*m_offered, m_offeredPractice);
        return true;
    }
    // Not running but still present means the closing page is up. Enter repeats the same test,
    // with the practice choice currently kept.
    if (m_pvt && nChar == vk::kEnter) {
        Start(m_pvt->GetTest());
        return true;
    }
    // These keys also work from the closing page, where Start replaces the finished test.
    if (IsKey(nChar, 3) || IsKey(nChar, 1)) {
        Start(IsKey(nChar, 3) ? pvt::Test::PvtB : pvt::Test::Pvt);
        return true;
    }
    // The practice choice can be changed only before a test exists, where the page shows its
    // state. m_practice holds it for this run, whatever becomes of the setting.
    if (nChar == 0x48 && !m_pvt) {
        m_practice = !Practice();
        m_history.SetSetting(kPracticeSetting, *m_practice ? "1" : "0");
        m_platform.window.Invalidate(true);
        return true;
    }
    return false;  // Esc, the modes' keys: as on any page
}

// Handles one press during a running test: measures it, lets the procedure judge it, then reports
// it to the markers and the history. The caller must have checked Running, as m_pvt is used
// without a test.
void PvtPage::Respond(const std::string& input)
{
    const std::uint32_t at = m_platform.clock.GetTickCount();
    // -1 stands for no fine time, and 1000 microseconds is the resolution of a whole millisecond
    // tick.
    std::int64_t rtUs = -1;
    int resolutionUs = 1000;
    // The phase is read before the procedure's Respond, which may change it. The tick difference
    // is taken unsigned and then read as signed, so it survives the counter's wrap: an onset at
    // 0xFFFFFFFB and a press at 5 give 10 ms, or 10000 microseconds.
    if (m_pvt->GetPhase() == pvt::Procedure::Phase::Counter) {
        // Finer where the system stamped both moments finely.
        const auto ticksUs = static_cast<std::int64_t>(static_cast<std::int32_t>(at - m_pvt->Onset())) * 1000;
        const auto fine = m_platform.clock.LatestMoments();
        // The fine time is used only when FineTimeAgreeing accepts it against the tick difference.
        // Otherwise rtUs stays -1 and the procedure has just the tick to go by.
        if (const auto us = Clock::FineTimeAgreeing(fine, ticksUs)) {
            rtUs = *us;
            resolutionUs = fine->resolutionUs;
        }
    }
    const pvt::Trial trial = m_pvt->Respond(at, rtUs, resolutionUs);
    // A negative time means none was measured, and the marker then carries no time at all.
    m_markers.Pressed(Mode::Pvt, VerdictOf(trial.verdict), trial.rtUs >= 0 ? std::optional(trial.rtUs) : std::nullopt,
                      input);
    // Logged before End for the same reason as a timeout: the series must follow its last answer.
    LogTrial(trial);
    if (m_pvt->GetPhase() == pvt::Procedure::Phase::Over)
        End(false);
    // Remembered so that the next tick compares with what this press put on the screen. If the
    // test has just ended, ScheduleTimer below leaves the timer off.
    m_shown = m_pvt->DisplayAt(at);
    m_platform.window.Invalidate(true);
    ScheduleTimer();
}

// Closes the procedure, whether broken off or run to its length, and hands the series to the
// history. Needs an existing m_pvt, which it leaves in place for the closing page.
void PvtPage::End(bool stopped)
{
    if (stopped)
        m_pvt->Stop();
    else
        m_pvt->End();
    m_bCounterDue = false;
    // Draw takes the length of a stopped test from this tick.
    m_dwEnded = m_platform.clock.GetTickCount();
    KillTimer();
    m_markers.PvtEnded(pvt::RulesOf(m_pvt->GetTest()).name, stopped);
    // A test left before its first trial leaves no series. Trials are counted only while the
    // history is kept, so the count is also 0 if it was not kept during the test.
    if (m_nTrialsLogged == 0 || !m_history.Keeping())
        return;
    const TimeOfDay now = m_platform.clock.Now();
    history::Series series;
    series.utcMillis = now.seconds * 1000 + now.millis;
    series.utcOffsetMinutes = m_platform.clock.UtcOffsetMinutes(now.seconds);
    series.mode = Mode::Pvt;
    // Practice trials, false starts and timeouts are left out. Times are cut, not rounded, to
    // whole milliseconds: 287650 microseconds is kept as 287.
    for (const pvt::Trial& t : m_pvt->Trials())
        if (!t.practice && (t.verdict == pvt::Verdict::Reaction || t.verdict == pvt::Verdict::Lapse))
            series.times.push_back(static_cast<int>(t.rtUs / 1000));
    // Must run before the median and average are set below, so that the scores' values are the
    // ones that stand.
    history::Summarize(series);
    // The times are kept in whole ms; the test's median and mean are its scores',
    // of the times as finely as they were measured, the same everywhere it is shown.
    const pvt::Scores scores = pvt::Score(m_pvt->Trials(), m_pvt->GetTest());
    // For times of 250.6 and 251.6 ms the kept 250 and 251 would average 250.5, while the scores'
    // mean is 251.1. With no valid response the values are left as Summarize had them.
    if (scores.responses > 0) {
        series.median = scores.medianMs;
        series.average = scores.meanMs;
    }
    series.test = pvt::RulesOf(m_pvt->GetTest()).name;
    series.stopped = stopped;
    // No answer goes with the series, as LogTrial has already handed over each one.
    m_history.Hand(std::nullopt, series);
}

// Hands one trial to the history as an answer, practice and false starts included. When the
// history is not kept it returns before counting the trial.
void PvtPage::LogTrial(const pvt::Trial& trial)
{
    CVeskDoc& doc = m_doc;
    if (!m_history.Keeping())
        return;
    const TimeOfDay now = m_platform.clock.Now();
    history::Answer answer;
    answer.utcMillis = now.seconds * 1000 + now.millis;
    answer.utcOffsetMinutes = m_platform.clock.UtcOffsetMinutes(now.seconds);
    answer.mode = Mode::Pvt;
    answer.language = doc.m_chLanguage;
    answer.waitMs = trial.intervalMs;
    answer.test = pvt::RulesOf(m_pvt->GetTest()).name;
    answer.practice = trial.practice;
    // A timeout has no reaction time although its counter was shown, so the time alone cannot
    // tell. A false start counts as having a counter only if it carries a time.
    const bool counter = trial.rtUs >= 0 || trial.verdict == pvt::Verdict::Timeout;
    answer.verdict = VerdictOf(trial.verdict);
    if (!counter) {  // a press with no counter on the screen
        answer.displayTime = answer.stampSource = "none";
    } else {
        answer.colour = "red";
        answer.displayTime = m_platform.clock.DisplayTimeSource();
        const Clock::OnsetQuality quality = m_platform.clock.LatestOnsetQuality();
        answer.refreshUs = quality.refreshUs;
        answer.presentationFlags = quality.flags;
        // No press ended this trial, so the raw time and resolution keep their defaults.
        if (trial.verdict == pvt::Verdict::Timeout) {
            answer.stampSource = "timer";
        } else {
            answer.stampSource = m_platform.clock.StampSource();
            answer.rawUs = trial.rtUs;
            answer.rawMs = static_cast<int>(trial.rtUs / 1000);
            answer.resolutionUs = trial.resolutionUs;
            // A false start with a measured time keeps that time as raw data, but the page showed
            // FS and not a number, so shownMs stays unset.
            if (trial.verdict != pvt::Verdict::FalseStart)
                answer.shownMs = answer.rawMs;
        }
    }
    // Counts practice trials too, so a test stopped during practice still hands over a series, one
    // without times.
    ++m_nTrialsLogged;
    m_history.Hand(answer, std::nullopt);
}

// ---------------------------------------------------------------------------------
// The paint

void PvtPage::Draw(Canvas& dc)
{
    CVeskDoc& doc = m_doc;
    const char lang = doc.m_chLanguage;
    dc.SelectFont(m_fontText);
    const Rect client = dc.GetClientRect();
    // Row 0 is at y 20 and row 9 at 20 + 9 * 19 = 191.
    auto line = [&](int x, int row, const std::string& text) { dc.TextOut(x, 20 + row * kLineStep, text); };

    // Broken into lines at the view's right edge, in every language.
    auto paragraph = [&](int row, int rows, const std::string& text) {
        dc.DrawText(text, {kLeftX, 20 + row * kLineStep, client.right - kLeftX / 2, 20 + (row + rows) * kLineStep});
    };
    const std::string howTo = ChooseText(lang, kHowTo) + std::string(" ") + ChooseText(lang, kFalseStartHow);
    // The stages are tested in a fixed order and each returns: offer, choice, running test,
    // closing page. An offer comes before the check of m_pvt because none exists while it stands.
    if (m_offered) {  // what the test asks, before it starts
        const pvt::Rules& rules = pvt::RulesOf(*m_offered);
        line(kLeftX, 0, ChooseText(lang, kTitle));
        // Whole seconds by integer division: intervals of 2000 and 10000 ms would read 2-10.
        line(kLeftX, 2, Format(ChooseText(lang, kOffered), rules.name, rules.minutes, rules.shortestIntervalMs / 1000,
                               rules.longestIntervalMs / 1000));
        paragraph(4, 4, howTo);
        line(kLeftX, 9, ChooseText(lang, m_bInStudy ? kStudyStartHint : kStartHint));
        return;
    }
    if (!m_pvt) {  // the choice
        line(kLeftX, 0, ChooseText(lang, kTitle));
        paragraph(2, 4, howTo);
        line(kLeftX, 7, ChooseText(lang, kChooseB));
        line(kLeftX, 8, ChooseText(lang, kChoosePvt));
        line(kLeftX, 9, ChooseText(lang, Practice() ? kPracticeOn : kPracticeOff));
        line(kLeftX, 11, ChooseText(lang, kEscHint));
        return;
    }
    const pvt::Rules& rules = pvt::RulesOf(m_pvt->GetTest());
    if (Running()) {
        // No tick is read here but the counter's onset: a tick read in a paint times a stimulus.
        line(kLeftX, 0, Format(ChooseText(lang, m_pvt->HasPractice() ? kRunningAfterPractice : kRunning), rules.name,
                               rules.minutes));
        const Point centre{client.Width() / 2, client.Height() / 2 + 10};
        std::string digits;
        // A due counter is drawn as 0 whatever m_shown still holds, since its time begins with
        // this paint. A blank display leaves digits empty.
        if (m_bCounterDue)
            digits = "0";
        else if (m_shown.kind == pvt::Procedure::Display::Kind::FalseStart)
            digits = "FS";
        else if (m_shown.kind != pvt::Procedure::Display::Kind::Blank)
            digits = std::to_string(m_shown.ms);
        dc.SelectBrush(m_brushRed);
        for (const Rect& segment : pvt::SegmentsOf(digits, centre, kDigitHeight))
            dc.Rectangle(segment);
        if (m_bCounterDue) {
            // Timed from here, right after the counter's first frame, nothing in between.
            m_bCounterDue = false;
            // The onset tick is taken before the marker and the timer are dealt with, so their
            // cost does not enter the reaction time. The call must also precede ScheduleTimer,
            // which picks the redraw interval from the counter phase.
            m_pvt->CounterShown(m_platform.clock.GetTickCount());
            // The feed holds this marker until the display reports when the picture was shown.
            m_markers.SquareDrawn(Mode::Pvt, "red", m_pvt->IntervalMs());
            // Matches what was just drawn, so the next tick repaints only once the milliseconds
            // have changed.
            m_shown = {pvt::Procedure::Display::Kind::Counter, 0};
            // OnTimer killed the timer when the counter fell due; without this call the counter
            // would stand at 0 and never time out.
            ScheduleTimer();
        }
        return;
    }

    // Without feedback a study's participant gets no figures, so this returns before the scores
    // are asked for.
    if (m_bInStudy && !m_bFeedback) {
        line(kLeftX, 0, Format(ChooseText(lang, kDoneTitle), rules.name));
        line(kLeftX, 2, ChooseText(lang, kGoOnOrEndHint));
        return;
    }
    // The scores
    const pvt::Scores s = m_pvt->GetScores();
    if (m_pvt->Stopped()) {
        // The unsigned difference holds across a wrap of the tick counter, and the test's length
        // caps it. A stop after 125400 ms gives 125 s, shown as 2:05.
        const int seconds = static_cast<int>(std::min<std::uint32_t>(m_pvt->Length(), m_dwEnded - m_pvt->Begun()) / 1000);
        line(kLeftX, 0, Format(ChooseText(lang, kStoppedTitle), rules.name, seconds / 60, seconds % 60));
    } else {
        line(kLeftX, 0, Format(ChooseText(lang, kResultsTitle), rules.name));
    }
    line(kLeftX, 2, Format(ChooseText(lang, kResponses), s.responses));
    line(kLeftX, 3, Format(ChooseText(lang, kMedian), s.medianMs));
    line(kLeftX, 4, Format(ChooseText(lang, kMean), s.meanMs));
    line(kLeftX, 5, Format(ChooseText(lang, kFastest), s.fastest10Ms));
    // The score is a share from 0 to 1, so 0.953 is shown as 95.3 %.
    line(kLeftX, 7, Format(ChooseText(lang, kPerformance), s.performance * 100.0));
    line(kRightX, 2, Format(ChooseText(lang, kSpeed), s.meanSpeed));
    line(kRightX, 3, Format(ChooseText(lang, kSlowest), s.slowest10Speed));
    // The threshold comes before the count, in the order the text takes them; swapped, both would
    // still print as plausible numbers.
    line(kRightX, 4, Format(ChooseText(lang, kLapses), rules.lapseMs, s.lapses));
    line(kRightX, 5, Format(ChooseText(lang, kFalseStarts), s.falseStarts));
    line(kRightX, 6, Format(ChooseText(lang, kTimeouts), s.timeouts));
    paragraph(8, 2, Format(ChooseText(lang, kScoresHow), rules.lapseMs));
    // In a study the closing hint speaks of going on or ending the session instead of playing
    // again.
    line(kLeftX, 10, ChooseText(lang, m_bInStudy ? kGoOnOrEndHint : kAgainHint));
}
