/*
 * Keeps one run as a state machine: m_phase says what is on the screen, and m_step and m_column
 * say how far the plan has got. Begin settles the labels, a session already held and the columns,
 * in that order; then EnterStep and Advance walk the steps until Finish. OnKey makes the moves and
 * answers with a Next for the view to carry out, while Draw reads the same state and changes
 * nothing. m_plan.steps[m_step] may be read only once the steps have begun and before the run is
 * over, so the phase is tested first. Ratings and the session's end go to the history queue as
 * they happen.
 */
#include "view/study/StudyRun.h"

#include <algorithm>

#include "text/Format.h"
#include "platform/WordWrap.h"
#include "text/Language.h"
#include "view/VeskView.h"  // the keys

namespace {

constexpr unsigned kTimerId = 1;       // the view's one timer
constexpr unsigned kPauseTickMs = 250;  // the pause's count is drawn again this often
constexpr int kLeftX = 30;
constexpr int kLineStep = 19;

// Codes of the arrow keys, as OnKey gets them: virtual key codes, not characters.
constexpr unsigned kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

// The digit a key stands for (the number row or the keypad), if it is one.
std::optional<int> DigitOf(unsigned nChar)
{
    // These are key codes, not characters: 0x35 is the 5 of the number row and 0x65 the 5 of the
    // keypad, and both give 5. A character code would be misread here, as 0x65 is also the letter
    // e.
    if (nChar >= 0x30 && nChar <= 0x39)
        return static_cast<int>(nChar - 0x30);
    if (nChar >= 0x60 && nChar <= 0x69)
        return static_cast<int>(nChar - 0x60);
    return std::nullopt;
}

// The third and fourth texts of each entry are the same Lithuanian words, with and without the
// diacritics.
constexpr LangText kAnyKey = {"Any key - go on.", "Liubaya klavica - dal'ce.", "Bet kuris klavišas - toliau.",
                              "Bet kuris klavisas - toliau."};
// The mode's name fills %s and the number of series %d. A translation has to keep them in this
// order, as Draw passes the same arguments for every language.
constexpr LangText kSeriesStep = {"Mode %s: %d series of 10. Any key - start.",
                                  "Rejqm %s: seriy po 10 - %d. Liubaya klavica - start.",
                                  "Režimas %s: serijų po 10 - %d. Bet kuris klavišas - pradėti.",
                                  "Rezimas %s: seriju po 10 - %d. Bet kuris klavisas - pradeti."};
constexpr LangText kPause = {"Pause: %d s.", "Pauza: %d s.", "Pertrauka: %d s.", "Pertrauka: %d s."};
constexpr LangText kPauseOver = {"The pause is over. Any key - go on.", "Pauza okontcena. Liubaya klavica - dal'ce.",
                                 "Pertrauka baigėsi. Bet kuris klavišas - toliau.",
                                 "Pertrauka baigesi. Bet kuris klavisas - toliau."};
constexpr LangText kAskEnd = {"End the session? [Enter] - end it, any other key - go on.",
                              "Zakontcit' seans? [Enter] - zakontcit', liubaya drugaya klavica - prodoljit'.",
                              "Baigti sesiją? [Enter] - baigti, bet kuris kitas klavišas - tęsti.",
                              "Baigti sesija? [Enter] - baigti, bet kuris kitas klavisas - testi."};
constexpr LangText kOver = {"The session is over. Thank you!", "Seans okontcen. Spasibo!", "Sesija baigta. Ačiū!",
                            "Sesija baigta. Aciu!"};
constexpr LangText kEndedEarly = {"The session was ended early; what was done is kept.",
                                  "Seans prervan; sdelannoe soxraneno.",
                                  "Sesija nutraukta anksčiau; kas atlikta, išsaugota.",
                                  "Sesija nutraukta anksciau; kas atlikta, issaugota."};
constexpr LangText kHeld = {"Participant %s already has session %s in this history.",
                            "U utcastnika %s uje est' seans %s v etoy istorii.",
                            "Dalyvis %s šioje istorijoje jau turi sesiją %s.",
                            "Dalyvis %s sioje istorijoje jau turi sesija %s."};
// Used when the label held is empty. It keeps a second %s, directly after the word, so that Draw
// can pass the same two arguments as for kHeld; the empty label then leaves no gap in the
// sentence.
constexpr LangText kHeldUnnamed = {"Participant %s already has a session%s in this history.",
                                   "U utcastnika %s uje est' seans%s v etoy istorii.",
                                   "Dalyvis %s šioje istorijoje jau turi sesiją%s.",
                                   "Dalyvis %s sioje istorijoje jau turi sesija%s."};
constexpr LangText kHeldChoice = {"[Enter] - go on as session %s.  [Esc] - stop.",
                                  "[Enter] - prodoljit' kak seans %s.  [Esc] - ostanovit'.",
                                  "[Enter] - tęsti kaip sesiją %s.  [Esc] - sustoti.",
                                  "[Enter] - testi kaip sesija %s.  [Esc] - sustoti."};
constexpr LangText kAskParticipant = {"Participant's label (letters and digits): %s_",
                                     "Metka utcastnika (bukvq i cifrq): %s_",
                                     "Dalyvio žymė (raidės ir skaitmenys): %s_",
                                     "Dalyvio zyme (raides ir skaitmenys): %s_"};
constexpr LangText kAskSession = {"Session's label (letters and digits; none: just [Enter]): %s_",
                                  "Metka seansa (bukvq i cifrq; bez metki: [Enter]): %s_",
                                  "Sesijos žymė (raidės ir skaitmenys; be žymės: [Enter]): %s_",
                                  "Sesijos zyme (raides ir skaitmenys; be zymes: [Enter]): %s_"};
constexpr LangText kAskColumn = {"%s: %s_", "%s: %s_", "%s: %s_", "%s: %s_"};
constexpr LangText kAskHint = {"[Enter] - confirm.  [Backspace] - erase.  [Esc] - stop.",
                               "[Enter] - podtverdit'.  [Backspace] - steret'.  [Esc] - ostanovit'.",
                               "[Enter] - patvirtinti.  [Backspace] - ištrinti.  [Esc] - sustoti.",
                               "[Enter] - patvirtinti.  [Backspace] - istrinti.  [Esc] - sustoti."};
constexpr LangText kLevelHint = {"[1]-[%d] - choose, [Enter] - confirm.  [Esc] - stop.",
                                 "[1]-[%d] - vqbrat', [Enter] - podtverdit'.  [Esc] - ostanovit'.",
                                 "[1]-[%d] - pasirinkti, [Enter] - patvirtinti.  [Esc] - sustoti.",
                                 "[1]-[%d] - pasirinkti, [Enter] - patvirtinti.  [Esc] - sustoti."};
constexpr unsigned kBackspace = 0x08, kSpace = 0x20;
// The first limit is for the participant's and the session's labels, the second for a column's
// free text. Type adds only ASCII characters, so a byte is a character here.
constexpr std::size_t kLongestLabel = 32, kLongestValue = 64;

constexpr LangText kStopped = {"Stopped: nothing is kept of this run. Close the window.",
                               "Ostanovleno: ot etogo zapuska nitcego ne soxraneno. Zakroyte okno.",
                               "Sustabdyta: iš šio paleidimo nieko neišsaugota. Uždarykite langą.",
                               "Sustabdyta: is sio paleidimo nieko neissaugota. Uzdarykite langa."};

// The Karolinska Sleepiness Scale: its question (of the last ten minutes) and the
// published words of its nine steps.
constexpr LangText kKssQuestion = {"How sleepy have you felt in the last 10 minutes?",
                                   "Naskol'ko sonlivqm vq tcuvstvovali sebya poslednie 10 minut?",
                                   "Kaip mieguistai jautėtės per paskutines 10 minučių?",
                                   "Kaip mieguistai jautetes per paskutines 10 minuciu?"};
// The step for value v is at index v - 1. Draw relies on this order when it marks the chosen one,
// so the entries can't be moved about.
constexpr LangText kKssSteps[9] = {
    {"1 - extremely alert", "1 - kraine bodr", "1 - ypač žvalus (-i)", "1 - ypac zvalus (-i)"},
    {"2 - very alert", "2 - otcen' bodr", "2 - labai žvalus (-i)", "2 - labai zvalus (-i)"},
    {"3 - alert", "3 - bodr", "3 - žvalus (-i)", "3 - zvalus (-i)"},
    {"4 - rather alert", "4 - dovolno bodr", "4 - gana žvalus (-i)", "4 - gana zvalus (-i)"},
    {"5 - neither alert nor sleepy", "5 - ni bodr, ni sonliv", "5 - nei žvalus (-i), nei mieguistas (-a)",
     "5 - nei zvalus (-i), nei mieguistas (-a)"},
    {"6 - some signs of sleepiness", "6 - nekotorqe priznaki sonlivosti", "6 - kai kurie mieguistumo požymiai",
     "6 - kai kurie mieguistumo pozymiai"},
    {"7 - sleepy, but no effort to keep awake", "7 - sonliv, no bez usiliy ne zasqpayu",
     "7 - mieguistas (-a), bet be pastangų neužmiegu",
     "7 - mieguistas (-a), bet be pastangu neuzmiegu"},
    {"8 - sleepy, some effort to keep awake", "8 - sonliv, s nekotorqm usiliem ne zasqpayu",
     "8 - mieguistas (-a), reikia šiek tiek pastangų neužmigti",
     "8 - mieguistas (-a), reikia siek tiek pastangu neuzmigti"},
    {"9 - very sleepy, great effort to keep awake, fighting sleep",
     "9 - otcen' sonliv, s bol'cim usiliem boryus' so snom",
     "9 - labai mieguistas (-a), didelėmis pastangomis kovoju su miegu",
     "9 - labai mieguistas (-a), didelemis pastangomis kovoju su miegu"},
};
constexpr LangText kKssHint = {"[1]-[9] - choose, [Enter] - confirm.", "[1]-[9] - vqbrat', [Enter] - podtverdit'.",
                               "[1]-[9] - pasirinkti, [Enter] - patvirtinti.",
                               "[1]-[9] - pasirinkti, [Enter] - patvirtinti."};
constexpr LangText kScaleHint = {"[0]-[9] or the arrows - choose 0 to 10, [Enter] - confirm.",
                                 "[0]-[9] ili strelki - vqbrat' ot 0 do 10, [Enter] - podtverdit'.",
                                 "[0]-[9] arba rodyklės - pasirinkti nuo 0 iki 10, [Enter] - patvirtinti.",
                                 "[0]-[9] arba rodykles - pasirinkti nuo 0 iki 10, [Enter] - patvirtinti."};
constexpr LangText kChosen = {"Chosen: %d", "Vqbrano: %d", "Pasirinkta: %d", "Pasirinkta: %d"};

}  // namespace

// Starts a run from its beginning, whatever the last one left in the fields reset here. m_choice
// and m_dwShown are not among them because Ask and EnterStep set them before they are used, and
// the count of series is cleared when a series step starts.
StudyRun::Next StudyRun::Begin(study::Plan plan, history::Session session)
{
    m_plan = std::move(plan);
    m_session = std::move(session);
    m_step = 0;
    m_column = 0;
    m_typed.clear();
    m_endedEarly = false;
    // A plan that names its participant skips both label questions, even if its session label is
    // empty.
    if (m_plan.participant.empty()) {  // asked here, with the session's label
        m_phase = Phase::AskParticipant;
        return {Show::Page};
    }
    return LabelsGiven();
}

// Reached from Begin with the plan's own labels or from OnKey with typed ones. Both write them to
// m_plan first, and the session takes them from there, so the two agree.
StudyRun::Next StudyRun::LabelsGiven()
{
    m_session.participant = m_plan.participant;
    m_session.label = m_plan.session;
    m_history.BeginSession(m_session);
    m_plan.proposedSession = study::ProposeSession(m_plan);
    // An empty proposal means there is nothing to ask about and the run goes straight on.
    // Otherwise it waits in Phase::Held for Enter or Esc.
    if (!m_plan.proposedSession.empty()) {
        m_phase = Phase::Held;
        return {Show::Page};
    }
    return Ask();
}

// Called once when the labels are settled and again after each column, when OnKey has already
// moved m_column on. Each call either puts up the next question or, with none left, starts the
// steps.
StudyRun::Next StudyRun::Ask()
{
    if (m_column < m_plan.columns.size()) {
        m_phase = Phase::AskColumn;
        // The typed text and the picked level belong to one column. Left over, the last column's
        // choice would let Enter confirm a level that nobody picked for this one.
        m_typed.clear();
        m_choice.reset();
        return {Show::Page};
    }
    // The answers were added to m_session after it was last handed over, so it has to be handed
    // over again before the first step.
    m_history.BeginSession(m_session);  // with what was asked
    // A plan without steps only sets up the session. Phase::None makes Active false, so keys and
    // pages are the view's again. EnterStep must not be reached here, as it would read a step that
    // isn't there.
    if (m_plan.steps.empty()) {
        m_phase = Phase::None;
        return {Show::Index};
    }
    return EnterStep();
}

// Letters come as the codes 0x41 to 0x5A, which are also the ASCII capitals, so whatever is typed
// is kept in capitals. Digits from the keypad are stored as ordinary digits.
bool StudyRun::Type(unsigned nChar, bool spaces)
{
    const bool letter = nChar >= 0x41 && nChar <= 0x5A;
    if (nChar == kBackspace) {
        // pop_back on an empty string is undefined, so Backspace with nothing typed does nothing.
        if (!m_typed.empty())
            m_typed.pop_back();
        return true;
    }
    const std::size_t longest = spaces ? kLongestValue : kLongestLabel;
    // At the limit nothing more is added: the 33rd letter of a label is dropped and the first 32
    // stay. Backspace was handled above, so a full line can still be shortened.
    if (m_typed.size() >= longest)
        return letter || DigitOf(nChar) || nChar == kSpace;
    if (letter)
        m_typed += static_cast<char>(nChar);
    else if (const auto digit = DigitOf(nChar))
        m_typed += static_cast<char>('0' + *digit);
    else if (spaces && nChar == kSpace && !m_typed.empty())
        m_typed += ' ';
    else
        return false;
    return true;
}

// Needs m_step inside the plan; Ask and Advance check that before they call it. It is also the way
// back from the question about ending the session, so a page or PVT step then starts afresh: a
// rating loses its picked value and a pause counts from its full length.
StudyRun::Next StudyRun::EnterStep()
{
    const study::Step& step = m_plan.steps[m_step];
    m_choice.reset();
    // Both the pause's count and the reaction time of a rating are measured from this tick.
    m_dwShown = m_platform.clock.GetTickCount();
    switch (step.kind) {
    case study::StepKind::Pvt:
        // The PVT is offered at once, without a page of the study before it. A series step, in
        // contrast, first shows a page with its mode and count, and OnKey starts the series from
        // there.
        m_phase = Phase::Pvt;
        return {Show::Pvt, Mode::Pvt, step.test, step.practice, step.feedback};
    case study::StepKind::Pause:
        m_platform.window.SetTimer(kTimerId, kPauseTickMs);
        break;
    default:
        break;
    }
    m_phase = Phase::Page;
    return {Show::Page};
}

// Inside a protocol this is true only while a series or the PVT is on and its step asks for
// feedback; on the study's other pages it is false.
bool StudyRun::Feedback() const
{
    if (!Active() || m_plan.protocol.empty())
        return true;
    return (m_phase == Phase::Series || m_phase == Phase::Pvt) && m_step < m_plan.steps.size() &&
           m_plan.steps[m_step].feedback;
}

StudyRun::Next StudyRun::Advance()
{
    m_seriesDone = 0;
    m_seriesCounted = false;
    // After the last step m_step equals the number of steps and no longer points at one.
    // Phase::Over, set by Finish, keeps Draw, OnKey and OnTimer from reading it.
    if (++m_step >= m_plan.steps.size()) {
        Finish(false);
        return {Show::Page};
    }
    return EnterStep();
}

void StudyRun::Finish(bool early)
{
    // The run can end in the middle of a pause, when EndIfRunning is called, so the timer may
    // still be ticking.
    m_platform.window.KillTimer(kTimerId);
    m_phase = Phase::Over;
    m_endedEarly = early;
    if (m_plan.protocol.empty())
        return;
    // The clock is read once, so the seconds, the milliseconds and the offset all belong to the
    // same moment. For example, 12 s and 345 ms give 12345.
    const TimeOfDay now = m_platform.clock.Now();
    m_history.HandSessionEnd(early, now.seconds * 1000 + now.millis, m_platform.clock.UtcOffsetMinutes(now.seconds));
}

void StudyRun::EndIfRunning()
{
    // Before its first step a run has nothing to keep.
    switch (m_phase) {
    case Phase::None:
    case Phase::AskParticipant:
    case Phase::AskSession:
    case Phase::AskColumn:
    case Phase::Held:
    case Phase::Stopped:
    case Phase::Over:
        return;
    // This leaves Page, Series, Pvt and AskEnd. A session whose end is being asked about when the
    // program closes is ended early too.
    default:
        Finish(true);
    }
}

// Has to be called before Advance: the name and scale come from the current step, and EnterStep
// would set m_dwShown anew for the next one.
void StudyRun::KeepRating(int value)
{
    const study::Step& step = m_plan.steps[m_step];
    const TimeOfDay now = m_platform.clock.Now();
    history::Rating rating;
    rating.utcMillis = now.seconds * 1000 + now.millis;
    rating.utcOffsetMinutes = m_platform.clock.UtcOffsetMinutes(now.seconds);
    rating.name = step.name;
    rating.scale = step.scale == study::Scale::Kss ? "kss" : "0-10";
    rating.value = value;
    // The time runs to the Enter that confirms, not to the first pick. A page shown at tick 5000
    // and confirmed at 8200 gives 3200 ms, however often the value was changed in between.
    rating.rtMs = static_cast<int>(m_platform.clock.GetTickCount() - m_dwShown);
    m_history.HandRating(rating);
}

std::uint32_t StudyRun::PauseLeftMs() const
{
    const auto total = static_cast<std::uint32_t>(m_plan.steps[m_step].seconds) * 1000;
    // The unsigned difference stays right when the tick counter wraps round: shown at 0xFFFFFF00
    // and read at 0x00000100, 0x200 or 512 ms have gone.
    const std::uint32_t gone = m_platform.clock.GetTickCount() - m_dwShown;
    // Tested before subtracting, since an unsigned total - gone would turn into a huge number once
    // the pause is over.
    return gone >= total ? 0 : total - gone;
}

void StudyRun::OnTimer()
{
    // A key can end the pause between its last moment and the next tick, which then finds another
    // step or phase and stops the timer. The phase is tested first because m_step may be past the
    // last step.
    if (m_phase != Phase::Page || m_plan.steps[m_step].kind != study::StepKind::Pause) {
        m_platform.window.KillTimer(kTimerId);
        return;
    }
    // Once the time is up the timer stops, but the page is still drawn one last time, to change
    // the count into the text that the pause is over.
    if (PauseLeftMs() == 0)
        m_platform.window.KillTimer(kTimerId);
    m_platform.window.Invalidate(true);
}

bool StudyRun::OnKey(unsigned nChar, const Seen& seen, Next* next)
{
    *next = {};
    switch (m_phase) {
    case Phase::None:
        return false;
    // The three questions share Esc and the redraw after each key. Every key is claimed here, so a
    // typed letter can't reach the view and choose a mode.
    case Phase::AskParticipant:
    case Phase::AskSession:
    case Phase::AskColumn:
        next->show = Show::Page;
        if (nChar == vk::kEscape) {
            m_phase = Phase::Stopped;
        } else if (m_phase == Phase::AskColumn && !m_plan.columns[m_column].levels.empty()) {
            const auto& levels = m_plan.columns[m_column].levels;
            // The choice counts from 1, as the levels are numbered on the page. With three levels,
            // 1 to 3 are taken and 0 or 4 leaves the earlier choice as it was. Enter then stores
            // levels[*m_choice - 1].
            if (const auto digit = DigitOf(nChar); digit && *digit >= 1 && *digit <= static_cast<int>(levels.size()))
                m_choice = *digit;
            if (nChar == vk::kEnter && m_choice) {
                m_session.values.push_back({m_plan.columns[m_column].name, levels[*m_choice - 1],
                                            m_plan.columns[m_column].description});
                ++m_column;
                *next = Ask();
            }
        } else if (nChar == vk::kEnter) {
            // An empty participant's label is not accepted: Enter only draws the page again. An
            // empty session label is accepted by the next branch.
            if (m_phase == Phase::AskParticipant && !m_typed.empty()) {
                m_plan.participant = m_typed;
                m_typed.clear();
                m_phase = Phase::AskSession;
            } else if (m_phase == Phase::AskSession) {
                m_plan.session = m_typed;
                m_typed.clear();
                *next = LabelsGiven();
            } else if (m_phase == Phase::AskColumn) {
                // Type refuses a space at the start but not at the end, so "AB  " is cut to "AB"
                // here. If nothing was typed, no value is added for the column and the run still
                // goes on.
                while (!m_typed.empty() && m_typed.back() == ' ')
                    m_typed.pop_back();
                if (!m_typed.empty())
                    m_session.values.push_back(
                        {m_plan.columns[m_column].name, m_typed, m_plan.columns[m_column].description});
                ++m_column;
                *next = Ask();
            }
        } else {
            Type(nChar, m_phase == Phase::AskColumn);
        }
        return true;
    case Phase::Held:
        if (nChar == vk::kEnter) {
            // The proposal takes the place of the held label in the plan and in the session, and
            // the session is handed over again under its new label before any column is asked.
            m_plan.session = m_plan.proposedSession;
            m_plan.proposedSession.clear();
            m_session.label = m_plan.session;
            m_history.BeginSession(m_session);
            *next = Ask();
        } else if (nChar == vk::kEscape) {
            m_phase = Phase::Stopped;
            next->show = Show::Page;
        }
        return true;
    // Keys are still claimed, so these last pages stay up and no mode can be started from them.
    case Phase::Stopped:
    case Phase::Over:
        return true;
    case Phase::AskEnd:
        if (nChar == vk::kEnter) {
            Finish(true);
            next->show = Show::Page;
        } else if (m_asked == Phase::Series) {  // a series begins anew
            m_phase = Phase::Series;
            *next = {Show::Series, m_plan.steps[m_step].mode};
        } else {
            *next = EnterStep();
        }
        return true;
    // While a series is going on, most keys return false and reach the view as answers. Mode keys
    // and P are claimed with nothing to show, so they have no effect.
    case Phase::Series:
        if (nChar == vk::kEscape) {
            m_asked = m_phase;
            m_phase = Phase::AskEnd;
            next->show = Show::LeaveSeries;
            return true;
        }
        if (seen.seriesComplete) {
            if (!m_seriesCounted) {
                m_seriesCounted = true;
                ++m_seriesDone;
            }
            // For a step of 3 series, the key after the first and after the second starts another
            // series; the key after the third moves on to the next step.
            if (m_seriesDone >= m_plan.steps[m_step].series) {
                *next = Advance();
                // Only a page is changed into LeaveSeries. If the next step is the PVT, Show::Pvt
                // has to stand, with its test and options.
                if (next->show == Show::Page)
                    next->show = Show::LeaveSeries;  // the series' page goes for the study's
            } else {
                m_seriesCounted = false;
                *next = {Show::Series, m_plan.steps[m_step].mode};
            }
            return true;
        }
        // The modes and the PVT are not chosen in a protocol.
        return GameModeOfKey(nChar).has_value() || nChar == vk::kP;
    case Phase::Pvt:
        if (nChar == vk::kEscape) {
            m_asked = m_phase;
            m_phase = Phase::AskEnd;
            next->show = Show::LeavePvt;
            return true;
        }
        // Until the PVT is over, keys other than Esc return false, so that the view can take them
        // as responses.
        if (seen.pvtOver) {
            *next = Advance();
            if (next->show == Show::Page)
                next->show = Show::LeavePvt;
            return true;
        }
        return false;
    case Phase::Page:
        break;
    }
    // The study's own page.
    const study::Step& step = m_plan.steps[m_step];
    if (nChar == vk::kEscape) {
        // The pause's timer is stopped while the question is up. Going on calls EnterStep, which
        // sets it again.
        m_platform.window.KillTimer(kTimerId);
        m_asked = m_phase;
        m_phase = Phase::AskEnd;
        next->show = Show::Page;
        return true;
    }
    switch (step.kind) {
    case study::StepKind::Instructions:
        *next = Advance();
        break;
    case study::StepKind::Pause:
        // Before the time is up the key is claimed but changes nothing, so a pause can't be cut
        // short by a key; Esc is dealt with above.
        if (PauseLeftMs() == 0)
            *next = Advance();
        break;
    case study::StepKind::Series:
        m_phase = Phase::Series;
        m_seriesDone = 0;
        m_seriesCounted = false;
        *next = {Show::Series, step.mode};
        break;
    case study::StepKind::Rating: {
        const int least = step.scale == study::Scale::Kss ? 1 : 0, most = step.scale == study::Scale::Kss ? 9 : 10;
        // Enter without a choice falls through the other branches and only draws the page again,
        // so a rating can't be passed over unanswered.
        if (nChar == vk::kEnter && m_choice) {
            KeepRating(*m_choice);
            *next = Advance();
        } else if (const auto digit = DigitOf(nChar); digit && *digit >= least) {
            m_choice = *digit;
        } else if ((nChar == kRight || nChar == kUp) && step.scale == study::Scale::ZeroToTen) {
            // The first arrow, in either direction, picks the middle, 5. After that each press
            // moves by one and stops at the end: 9 becomes 10, and 10 stays 10. The value 10 has
            // no digit key, so the arrows are the way to it.
            m_choice = std::min(most, m_choice ? *m_choice + 1 : 5);
        } else if ((nChar == kLeft || nChar == kDown) && step.scale == study::Scale::ZeroToTen) {
            m_choice = std::max(least, m_choice ? *m_choice - 1 : 5);
        }
        // Keeps what Advance returned after a confirmed rating, which may be the PVT, and turns
        // only an untouched answer into a redraw.
        if (next->show == Show::Same)
            next->show = Show::Page;  // the choice drawn
        break;
    }
    case study::StepKind::Pvt:
        break;
    }
    return true;
}

void StudyRun::Draw(Canvas& dc)
{
    const char lang = m_doc.m_chLanguage;
    // The font has to be selected before anything is measured, since the wrapping of the
    // instructions below uses the text widths of this canvas.
    dc.SelectFont(m_fontText);
    const Rect client = dc.GetClientRect();
    // Rows count from 0 at y = 20 and are 19 apart, so row 2 is at y = 58.
    auto line = [&](int row, const std::string& text) { dc.TextOut(kLeftX, 20 + row * kLineStep, text); };
    // Draws into a box some rows high, from the left margin to 15 short of the right edge.
    // paragraph(2, 8, ...) covers y from 58 to 210.
    auto paragraph = [&](int row, int rows, const std::string& text) {
        dc.DrawText(text, {kLeftX, 20 + row * kLineStep, client.right - kLeftX / 2, 20 + (row + rows) * kLineStep});
    };
    switch (m_phase) {
    case Phase::None:
    case Phase::Series:
    case Phase::Pvt:
        return;
    case Phase::AskParticipant:
        line(0, Format(ChooseText(lang, kAskParticipant), m_typed.c_str()));
        line(2, ChooseText(lang, kAskHint));
        return;
    case Phase::AskSession:
        line(0, Format(ChooseText(lang, kAskParticipant), m_plan.participant.c_str()));
        line(1, Format(ChooseText(lang, kAskSession), m_typed.c_str()));
        line(3, ChooseText(lang, kAskHint));
        return;
    case Phase::AskColumn: {
        const study::Column& column = m_plan.columns[m_column];
        const std::string& asked = column.AskedIn(lang);
        if (column.levels.empty()) {
            line(0, Format(ChooseText(lang, kAskColumn), asked.c_str(), m_typed.c_str()));
            line(2, ChooseText(lang, kAskHint));
            return;
        }
        line(0, asked + ":");
        // One digit picks a level, so at most nine are listed. An empty m_choice equals no number,
        // so no level is marked until one is picked.
        for (std::size_t i = 0; i < column.levels.size() && i < 9; ++i)
            line(2 + static_cast<int>(i), std::string(m_choice == static_cast<int>(i) + 1 ? "> " : "   ") + "[" +
                                              std::to_string(i + 1) + "] " + column.levels[i]);
        // Leaves one row empty below the list: three levels take rows 2 to 4 and the hint goes on
        // row 6.
        line(3 + static_cast<int>(std::min<std::size_t>(column.levels.size(), 9)),
             Format(ChooseText(lang, kLevelHint), static_cast<int>(std::min<std::size_t>(column.levels.size(), 9))));
        return;
    }
    case Phase::Held: {
        const bool named = !m_plan.session.empty();
        line(0, Format(ChooseText(lang, named ? kHeld : kHeldUnnamed), m_plan.participant.c_str(),
                       m_plan.session.c_str()));
        line(2, Format(ChooseText(lang, kHeldChoice), m_plan.proposedSession.c_str()));
        return;
    }
    case Phase::Stopped:
        line(0, ChooseText(lang, kStopped));
        return;
    case Phase::AskEnd:
        line(0, ChooseText(lang, kAskEnd));
        return;
    case Phase::Over:
        line(0, ChooseText(lang, m_endedEarly ? kEndedEarly : kOver));
        return;
    case Phase::Page:
        break;
    }
    const study::Step& step = m_plan.steps[m_step];
    switch (step.kind) {
    case study::StepKind::Instructions: {
        // The hint right below the text, however many lines it takes.
        const auto lines = WrapText(step.text.In(lang), client.right - kLeftX / 2 - kLeftX,
                                    [&](std::string_view text) { return dc.GetTextExtent(text).cx; });
        for (std::size_t i = 0; i < lines.size(); ++i)
            line(static_cast<int>(i), lines[i]);
        // Four lines of text take rows 0 to 3, so the hint goes on row 5, with an empty row
        // between.
        line(static_cast<int>(lines.size()) + 1, ChooseText(lang, kAnyKey));
        break;
    }
    case study::StepKind::Series:
        line(0, Format(ChooseText(lang, kSeriesStep), NameOf(step.mode).c_str(), step.series));
        break;
    case study::StepKind::Pause: {
        // Read once for both the choice of text and the count; a second reading could find the
        // pause over and show 0 seconds.
        const std::uint32_t left = PauseLeftMs();
        if (!step.text.Empty())
            paragraph(2, 8, step.text.In(lang));
        // Rounded up, so that the count reaches 0 only when a key works: 1001 ms left shows 2, and
        // 1 ms left still shows 1.
        line(0, left == 0 ? ChooseText(lang, kPauseOver) : Format(ChooseText(lang, kPause), (left + 999) / 1000));
        break;
    }
    case study::StepKind::Rating:
        if (step.scale == study::Scale::Kss) {
            line(0, ChooseText(lang, kKssQuestion));
            for (int i = 0; i < 9; ++i)
                line(2 + i, std::string(m_choice == i + 1 ? "> " : "   ") + ChooseText(lang, kKssSteps[i]));
            line(12, ChooseText(lang, kKssHint));
        } else {
            paragraph(0, 3, step.text.In(lang));
            std::string scale;
            // With 3 chosen the row reads 0  1  2  [3]  4 and so on up to 10; with nothing chosen
            // there are no brackets.
            for (int i = 0; i <= 10; ++i)
                scale += (i ? "  " : "") + (m_choice == i ? "[" + std::to_string(i) + "]" : std::to_string(i));
            line(4, scale);
            line(6, ChooseText(lang, kScaleHint));
        }
        if (m_choice && step.scale == study::Scale::ZeroToTen)
            line(8, Format(ChooseText(lang, kChosen), *m_choice));
        break;
    // EnterStep gives a PVT step its own phase, so there is no page of the study to draw for it.
    case study::StepKind::Pvt:
        break;
    }
}
