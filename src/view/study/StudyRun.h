// A study's run, an object of the view: a participant taken through a protocol's
// steps in order (instructions, ratings, pauses, series of a mode, the PVT) without
// the index page, each step started by a key; Esc asks whether to end the session,
// which is then kept, marked as ended early. The view asks it first about every key
// while it runs and does what it says (enter a mode's series, offer the PVT, show
// the study's page).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/Mode.h"
#include "document/VeskDoc.h"
#include "history/HistoryLog.h"
#include "platform/Canvas.h"
#include "pvt/Pvt.h"
#include "study/Plan.h"
#include "view/Platform.h"
#include "view/history/HistoryQueue.h"

class StudyRun {
public:
    StudyRun(CVeskDoc& doc, Platform platform, HistoryQueue& history, const Font& text)
        : m_doc(doc), m_platform(platform), m_history(history), m_fontText(text)
    {
    }
    StudyRun(const StudyRun&) = delete;
    StudyRun& operator=(const StudyRun&) = delete;

    // What the view is to show after a key or a start.
    enum class Show { Same, Page, Series, Pvt, LeaveSeries, LeavePvt, Index };
    struct Next {
        Show show = Show::Same;
        Mode mode = Mode::A;               // Series: the mode
        pvt::Test test = pvt::Test::Pvt;   // Pvt: the test
        bool practice = false;             // Pvt: with the practice minute
        bool feedback = true;              // Series, Pvt: the records and the scores are shown
    };

    // Takes the run through plan; session: the session it is kept as (its labels
    // those of the plan). The first step, or the question of a session the history
    // holds already, is what the view shows next.
    Next Begin(study::Plan plan, history::Session session);
    // A plan is under way (or its last page is up): the modes and the index page wait.
    bool Active() const { return m_phase != Phase::None; }
    // The participant is shown their records and scores: outside a protocol always,
    // inside one only in a step that asks for it.
    bool Feedback() const;

    // What the view sees when a key comes: the series on its page has ended, the
    // PVT on its page is over.
    struct Seen {
        bool seriesComplete = false;
        bool pvtOver = false;
    };
    // A key while the run is active, before the view's own handling: true where it
    // was the run's, *next saying what to show; false: the view handles it as
    // always (an answer of a series, a response of the PVT).
    bool OnKey(unsigned nChar, const Seen& seen, Next* next);
    // The study's page's timer (a pause's count).
    void OnTimer();
    // The study's page, on a cleared page.
    void Draw(Canvas& dc);
    // The program ends: a session under way is kept, marked as ended early.
    void EndIfRunning();

private:
    enum class Phase { None, AskParticipant, AskSession, AskColumn, Held, Stopped, Page, Series, Pvt, AskEnd, Over };
    Next Advance();        // to the next step, or the end
    Next EnterStep();      // the current step's start
    Next LabelsGiven();    // the labels settled: a session held asked about, else on
    Next Ask();            // the protocol's columns, then the first step
    bool Type(unsigned nChar, bool spaces);  // a key into m_typed; false: not one that types
    void Finish(bool early);
    void KeepRating(int value);
    std::uint32_t PauseLeftMs() const;

    CVeskDoc& m_doc;
    Platform m_platform;
    HistoryQueue& m_history;
    const Font& m_fontText;
    study::Plan m_plan;
    history::Session m_session;
    Phase m_phase = Phase::None;
    Phase m_asked = Phase::None;   // AskEnd: the phase Esc came from
    std::size_t m_step = 0;        // the current step
    int m_seriesDone = 0;          // Series: complete series of the step so far
    bool m_seriesCounted = false;  // the complete series on the page is counted
    std::optional<int> m_choice;   // Rating: the value picked, before Enter; AskColumn: the level
    std::string m_typed;           // AskParticipant, AskSession, AskColumn: what was typed
    std::size_t m_column = 0;      // AskColumn: the column asked
    std::uint32_t m_dwShown = 0;   // the tick the step's page was shown at
    bool m_endedEarly = false;
};
