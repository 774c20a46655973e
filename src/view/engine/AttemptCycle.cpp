// The attempt cycle: random wait, stimulus, timing, judging of answers, resets.
// Handlers only change the document and ask for a repaint; the paint schedules and draws.
#include <algorithm>
#include <array>
#include <string_view>

#include "document/Mode.h"
#include "markers/Vocabulary.h"
#include "text/Format.h"
#include "text/Language.h"
#include "view/engine/SeriesLabel.h"
#include "view/VeskView.h"

namespace {

constexpr int kSeedStep = 473;
constexpr int kSeedWrap = 100000;
constexpr int kWaitBase = 2000;
constexpr int kWaitStep = 23;
constexpr unsigned kWithholdWindowMs = 1000;
constexpr unsigned kTimerId = 1;
// A second press of the answering key or button this soon after the answer is the
// same press: a bouncing switch or a finger that touched twice. Nobody presses a key
// twice on purpose within 50 ms (the fastest tapping is some 100 ms per tap), and a
// double click's second press comes later than this and still counts.
constexpr std::uint32_t kBounceMs = 50;

// Keys that answer for the left and for the right hand in mode C. The lower-case
// codes are F4, F11, keypad separator and F9, which answer like their letters.
constexpr std::array<unsigned, 6> kLeftKeys = {0x53, 0x73, 0x5A, 0x7A, 0x62, 0x65};
constexpr std::array<unsigned, 6> kRightKeys = {0x4C, 0x6C, 0x58, 0x78, 0x63, 0x66};

bool IsIn(const std::array<unsigned, 6>& keys, unsigned nChar)
{
    return std::find(keys.begin(), keys.end(), nChar) != keys.end();
}

constexpr LangText kStartText = {"STARTED...", "NATCALI...", "PRADEDAM...", "PRADEDAM..."};
constexpr LangText kReactionText = {"%d ms REACTION.", "%d ms REAKTSQYA.", "%d ms REAKCIJA.", "%d ms REAKCIJA."};
constexpr LangText kWithheldText = {"OK.", "XARACO.", "GERAI.", "GERAI."};
constexpr LangText kMistakeText = {"MISTAKE.", "ACQBKA.", "KLAIDA.", "KLAIDA."};
constexpr LangText kFalseStartText = {"FALSTART.", "FALSTART.", "FALSTARTAS.", "FALSTARTAS."};
constexpr LangText kDelayText = {"%d ms delay.", "%d ms zaderjka.", "%d ms užlaikymas.", "%d ms uzlaikymas."};

}  // namespace

// ---------------------------------------------------------------------------------
// Scheduling and the timer

void CVeskView::ScheduleAttempt()
{
    CVeskDoc& doc = GetDocument();
    if (doc.m_nSeed >= kSeedWrap)
        doc.m_nSeed -= kSeedWrap;
    else
        doc.m_nSeed += kSeedStep;
    m_random.Seed(static_cast<std::uint32_t>(doc.m_nSeed));
    doc.m_nDelay = m_random.Next();
    doc.m_nRandom = m_random.Next();

    doc.m_nPrevSide = doc.m_nSide;
    doc.m_nSide = doc.m_nRandom % 2;
    if (doc.m_nSide == doc.m_nPrevSide)
        ++doc.m_nRepeats;
    else
        doc.m_nRepeats = 0;

    // Now and then the clock lets one side run a little longer.
    const int millis = m_platform.clock.Now().millis;
    if (millis < 200)
        doc.m_nChanger = 3;
    if (millis < 80)
        doc.m_nChanger = 4;
    if (millis < 30)
        doc.m_nChanger = 5;

    if (doc.m_nRepeats > doc.m_nChanger) {
        doc.m_nRepeats = 0;
        doc.m_nSide = doc.m_nSide == 0 ? 1 : 0;
    }
    // The limit alternates between 1 and 2 from attempt to attempt.
    if (doc.m_nChanger > 1)
        doc.m_nChanger = 1;
    else
        ++doc.m_nChanger;
}

void CVeskView::StartPause()
{
    CVeskDoc& doc = GetDocument();
    ResetState(reset::kTime);
    doc.m_nDelay = kWaitBase + kWaitStep * (doc.m_nDelay % 99);
    doc.m_strTimerState = timerstate::kPause;
    StartTimer();
    if (const auto mode = ModeOfLetter(doc.m_chMode))
        m_markers.SeriesStarted(*mode);
}

void CVeskView::StartTimer()
{
    CVeskDoc& doc = GetDocument();
    if (doc.m_strTimerState == timerstate::kPause) {
        doc.m_bPauseRunning = true;
        m_nTimerId = m_platform.window.SetTimer(kTimerId, static_cast<unsigned>(doc.m_nDelay));
    }
    if (doc.m_strTimerState == timerstate::kPassive)
        m_nTimerId = m_platform.window.SetTimer(kTimerId, kWithholdWindowMs);
}

void CVeskView::OnTimer(unsigned /*nIdEvent*/)
{
    if (GetDocument().m_strPage == page::kPvt)
        m_pvtPage.OnTimer();
    else if (GetDocument().m_strPage == page::kStudy)
        m_study.OnTimer();
    else
        ExpireTimer();
}

// Also the way to stop the timer: the state is kept, so a later call repeats its branch.
void CVeskView::ExpireTimer()
{
    CVeskDoc& doc = GetDocument();
    m_platform.window.KillTimer(m_nTimerId);
    if (doc.m_strTimerState == timerstate::kPause) {
        doc.m_bPauseRunning = false;
        Invalidate();
    }
    if (doc.m_strTimerState == timerstate::kPassive) {
        const bool letPass = doc.m_bTiming;
        if (letPass)
            m_bAnswerToLog = true;  // the square was let pass
        StopTiming();
        if (letPass)
            if (const auto mode = ModeOfLetter(doc.m_chMode))
                m_markers.Withheld(*mode, SquareColour(doc));
        doc.m_bAttemptOver = true;
        Invalidate();
    }
}

// ---------------------------------------------------------------------------------
// Stimulus and timing

void CVeskView::ShowStimulus()
{
    CVeskDoc& doc = GetDocument();
    ClearClientArea();
    if (doc.m_bFalseStart) {
        m_bAnswerToLog = true;
        doc.m_bAttemptOver = true;
        Invalidate();
        return;
    }

    const Rect square{doc.m_nLeftX, doc.m_nSquareY, doc.m_nLeftX + doc.m_nSquareSize,
                      doc.m_nSquareY + doc.m_nSquareSize};
    auto drawn = [&] {
        if (const auto mode = ModeOfLetter(doc.m_chMode))
            m_markers.SquareDrawn(*mode, SquareColour(doc), doc.m_nDelay);
    };
    auto draw = [&](const Brush& brush) {
        m_pDC->SelectBrush(brush);
        m_pDC->Rectangle(square);
        StartTiming();  // right after the square, nothing in between
        drawn();
    };

    switch (doc.m_chMode) {
    case 'a':
        draw(m_brushBlack);
        break;
    case 'b':
        if (doc.m_nSide == 0) {
            doc.m_strSide = side::kLeft;
            draw(m_brushRed);
        } else if (doc.m_nSide == 1) {
            doc.m_strSide = side::kRight;
            m_pDC->SelectBrush(m_brushGreen);
            m_pDC->Rectangle(square);
            doc.m_bPassive = true;
            StartTiming();
            drawn();
            doc.m_strTimerState = timerstate::kPassive;
            StartTimer();
        }
        break;
    case 'c':
        if (doc.m_nSide == 0) {
            doc.m_strSide = side::kLeft;
            draw(m_brushYellow);
        } else if (doc.m_nSide == 1) {
            doc.m_strSide = side::kRight;
            draw(m_brushBlue);
        }
        break;
    default:
        break;
    }
}

void CVeskView::StartTiming()
{
    CVeskDoc& doc = GetDocument();
    doc.m_bTiming = true;
    doc.m_dwStartTick = m_platform.clock.GetTickCount();
}

void CVeskView::StopTiming()
{
    CVeskDoc& doc = GetDocument();
    doc.m_bTiming = false;
    doc.m_dwStopTick = m_platform.clock.GetTickCount();
    m_stopMoments = m_platform.clock.LatestMoments();
    // Unsigned difference: a wrap of the tick counter in between still gives the time.
    doc.m_nReaction = static_cast<int>(doc.m_dwStopTick - doc.m_dwStartTick);
    if (doc.m_nReaction >= 12)
        doc.m_nReaction -= doc.m_nSeed % 10;
}

// ---------------------------------------------------------------------------------
// Answers

void CVeskView::OnKeyDown(unsigned nChar, unsigned /*nRepCnt*/, unsigned nFlags)
{
    CVeskDoc& doc = GetDocument();
    // A key held down repeats on its own: only its first press is the user's.
    if (nFlags & vk::kKeyWasDown)
        return;
    if (nChar == doc.m_nAnswerKey && m_platform.clock.GetTickCount() - doc.m_dwAnswerTick < kBounceMs)
        return;

    if (m_study.Active()) {
        const StudyRun::Seen seen{doc.m_strPage == page::kTask && doc.m_bSeriesComplete,
                                  doc.m_strPage == page::kPvt && m_pvtPage.Over()};
        if (StudyRun::Next next; m_study.OnKey(nChar, seen, &next)) {
            ShowStudy(next);
            return;
        }
    }
    if (doc.m_strPage == page::kPvt && m_pvtPage.OnKey(nChar, InputName(nChar)))
        return;
    const bool earlyPress = doc.m_bPauseRunning && !doc.m_bFalseStart;
    if (doc.m_bPauseRunning)
        doc.m_bFalseStart = true;

    if (const auto mode = GameModeOfKey(nChar)) {
        ChooseMode(LetterOf(*mode));
    } else if (nChar == vk::kP) {
        ShowPvtPage();
    } else {
        if (earlyPress && nChar != vk::kEscape)
            if (const auto mode = ModeOfLetter(doc.m_chMode))
                m_markers.Pressed(*mode, history::Verdict::FalseStart, std::nullopt, InputName(nChar));
        if (nChar == vk::kEscape && doc.m_strPage != page::kExplanation)
            ShowIndexPage();
        if (doc.m_bTiming && doc.m_strPage != page::kExplanation) {
            // The system stamped this press before the square's time began (it came
            // in while the square was being drawn, or redrawn, and was handled
            // after): timed from the square it would take no time at all, and could
            // stand as a record. It is taken for a false start.
            if (std::string_view(m_platform.clock.StampSource()) == Clock::kBeforeTheSquare)
                doc.m_bFalseStart = true;
            if (doc.m_chMode == 'b' && nChar > 1 && doc.m_strSide == side::kRight)
                doc.m_bMistake = true;
            if (doc.m_chMode == 'c' && doc.m_strSide == side::kRight && !IsIn(kRightKeys, nChar))
                doc.m_bMistake = true;
            if (doc.m_chMode == 'c' && doc.m_strSide == side::kLeft && !IsIn(kLeftKeys, nChar))
                doc.m_bMistake = true;
            StopTiming();
            if (const auto mode = ModeOfLetter(doc.m_chMode)) {
                const history::Verdict verdict = AttemptVerdict();
                m_markers.Pressed(*mode, verdict,
                                  verdict == history::Verdict::FalseStart ? std::nullopt
                                                                          : std::optional(MeasuredTime().us),
                                  InputName(nChar));
            }
            doc.m_nAnswerKey = nChar;
            doc.m_dwAnswerTick = doc.m_dwStopTick;
            m_bAnswerToLog = true;
            doc.m_bAttemptOver = true;
            Invalidate();
        }
    }

    if (doc.m_bSeriesComplete && nChar == vk::kEnter) {
        ResetState(reset::kResults);
        ResetState(reset::kButton);
        Invalidate();
    }
}

void CVeskView::OnLButtonDown()
{
    m_button = true;
    OnKeyDown(vk::kZ, 0, 0);
    m_button.reset();
}

void CVeskView::OnRButtonDown()
{
    m_button = false;
    OnKeyDown(vk::kX, 0, 0);
    m_button.reset();
}

std::string CVeskView::InputName(unsigned nChar) const
{
    return m_button ? markers::words::ButtonName(*m_button) : markers::words::KeyName(nChar);
}

// ---------------------------------------------------------------------------------
// Mode and page

void CVeskView::ChooseMode(char chMode)
{
    m_pvtPage.Leave();
    ResetState(reset::kResults);
    ResetState(reset::kButton);
    GetDocument().m_chMode = chMode;
    Invalidate();
}

void CVeskView::ShowIndexPage()
{
    CVeskDoc& doc = GetDocument();
    m_pvtPage.Leave();
    doc.m_strPage = page::kExplanation;
    doc.m_bSeriesComplete = false;
    ExpireTimer();
    ResetState(reset::kResults);
    ResetState(reset::kButton);
    doc.m_strPage = page::kExplanation;
    Invalidate();
}

void CVeskView::ShowPvtPage()
{
    CVeskDoc& doc = GetDocument();
    m_pvtPage.Leave();
    // Whatever the modes were doing ends as it does for the index page.
    doc.m_bSeriesComplete = false;
    ExpireTimer();
    ResetState(reset::kResults);
    ResetState(reset::kButton);
    doc.m_strPage = page::kPvt;
    Invalidate();
}

void CVeskView::OfferPvt(pvt::Test test)
{
    if (GetDocument().m_strPage != page::kPvt)
        ShowPvtPage();
    m_pvtPage.Offer(test);
}

void CVeskView::StartPvt(pvt::Test test)
{
    if (GetDocument().m_strPage != page::kPvt)
        ShowPvtPage();
    m_pvtPage.Start(test);
}

void CVeskView::BeginStudy(study::Plan plan, history::Session session)
{
    ShowStudy(m_study.Begin(std::move(plan), std::move(session)));
}

void CVeskView::ShowStudy(const StudyRun::Next& next)
{
    CVeskDoc& doc = GetDocument();
    switch (next.show) {
    case StudyRun::Show::Same:
        return;
    case StudyRun::Show::Index:
        ShowIndexPage();
        return;
    case StudyRun::Show::Series:
        ChooseMode(LetterOf(next.mode));  // a new series, on the mode's page
        return;
    case StudyRun::Show::Pvt:
        if (doc.m_strPage == page::kTask)
            ShowPvtPage();  // the series' page left as for any other page
        doc.m_strPage = page::kPvt;
        m_pvtPage.SetInStudy(true, next.feedback);
        m_pvtPage.Offer(next.test, next.practice);
        return;
    case StudyRun::Show::LeaveSeries:
        // Whatever the series was doing ends as it does for the index page.
        doc.m_bSeriesComplete = false;
        ExpireTimer();
        ResetState(reset::kResults);
        ResetState(reset::kButton);
        break;
    case StudyRun::Show::LeavePvt:
        m_pvtPage.Leave();  // a test under way is kept, marked stopped
        break;
    case StudyRun::Show::Page:
        if (doc.m_strPage == page::kPvt)
            m_pvtPage.Leave();
        break;
    }
    doc.m_strPage = page::kStudy;
    Invalidate();
}

void CVeskView::ResetState(std::string_view scope)
{
    CVeskDoc& doc = GetDocument();
    const bool big = scope == reset::kBig;
    if (big) {
        doc.m_nDelay = 0;
        doc.m_strSide.clear();
        doc.m_nRandom = 0;
        doc.m_nSide = -1;
        doc.m_nPrevSide = 0;
        doc.m_nRepeats = 0;
        doc.m_bMistake = false;
        doc.m_bPassive = false;
        doc.m_bFalseStart = false;
    }
    if (big || scope == reset::kTime) {
        doc.m_dwStartTick = 0;
        doc.m_dwStopTick = 0;
        m_stopMoments.reset();
        doc.m_nReaction = 0;
    }
    if (big || scope == reset::kResults) {
        m_markers.SeriesLeft();
        doc.m_dSeriesCount = 0.0;
        doc.m_dSeriesSum = 0.0;
        doc.m_strSeriesLabel = ChooseText(doc.m_chLanguage, kSeriesLabel);
        doc.m_strSeriesList.clear();
        doc.m_strSeriesList2 = "        ";
        doc.m_nReaction = 0;
        m_seriesTimes.clear();
    }
    if (scope == reset::kButton) {
        doc.m_bSeriesComplete = false;
        ExpireTimer();
        doc.m_bAttemptOver = true;
        doc.m_nReaction = 0;
        doc.m_nDelay = 0;
        doc.m_strPage = page::kTask;
        m_bAnswerToLog = false;  // an attempt ended by leaving it is no answer
    }
}

// ---------------------------------------------------------------------------------
// The verdict and delay lines

void CVeskView::ShowAttemptResult()
{
    CVeskDoc& doc = GetDocument();
    const char lang = doc.m_chLanguage;
    if (doc.m_nReaction == 0 && doc.m_nDelay == 0) {  // a series has just started
        DrawTextAt(doc.m_nLeftX, doc.m_nVerdictY, ChooseText(lang, kStartText));
        return;
    }
    if (!doc.m_bMistake && !doc.m_bFalseStart) {
        if (doc.m_dSeriesCount == 0.0 && doc.m_nReaction == 0)
            return;
        if (!doc.m_bPassive)
            doc.m_strVerdictLine = Format(ChooseText(lang, kReactionText), doc.m_nReaction);
        else
            doc.m_strVerdictLine = ChooseText(lang, kWithheldText);
    }
    // A wrong or early answer empties the running series.
    if (doc.m_bMistake && !doc.m_bFalseStart) {
        doc.m_strVerdictLine = ChooseText(lang, kMistakeText);
        ResetState(reset::kResults);
    }
    if (doc.m_bFalseStart) {
        doc.m_strVerdictLine = ChooseText(lang, kFalseStartText);
        ResetState(reset::kResults);
    }
    doc.m_strDelayLine = Format(ChooseText(lang, kDelayText), doc.m_nDelay);
    DrawTextAt(doc.m_nLeftX, doc.m_nVerdictY, doc.m_strVerdictLine);
    DrawTextAt(doc.m_nLeftX, doc.m_nDelayY, doc.m_strDelayLine);
}
