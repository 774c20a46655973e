// CVeskView: the one view of the program. It owns the drawing resources and runs
// every operation of the program on the session document; it reaches the window
// system only through the platform layer. Handlers change the document and ask for
// a repaint; everything is drawn in OnDraw.
//
// The operations are split by concern:
//   VeskView.cpp                 construction, the paint, shared drawing helpers
//   engine/AttemptCycle.cpp      waits, stimuli, timing, answers, resets
//   engine/SeriesResults.cpp     the result screen, series of 10, session records
//   explanation/ExplanationPage.cpp  the index page
//   commands/Commands.cpp        menu and toolbar commands, their enable rules, the dialogs
//   records/RecordsFile.cpp      the records file: coding, readers and writers
//   records/RecordsRecovery.cpp  records start-up and exit, backup copy, recovery
//   history/AnswerLog.cpp        every answer handed to the history
//   history/HistoryQueue.cpp     the answers handed over, written after the paint
//   pvt/PvtPage.cpp              the PVT's page, an object the view owns: its run, its scores, its trials' history
//   markers/MarkerFeed.cpp       the event markers for a lab's recorder, an object the view owns
//   study/StudyRun.cpp           a study's run through a protocol's steps, an object the view owns
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/VeskDoc.h"
#include "history/HistoryLog.h"
#include "platform/Canvas.h"
#include "platform/RuntimeRandom.h"
#include "pvt/Procedure.h"
#include "view/Platform.h"
#include "view/history/HistoryQueue.h"
#include "view/markers/MarkerFeed.h"
#include "view/pvt/PvtPage.h"
#include "view/records/RecordsFile.h"
#include "view/study/StudyRun.h"

// The scopes ResetState resets.
namespace reset {
constexpr std::string_view kBig = "big";          // the attempt and the series, all of it
constexpr std::string_view kTime = "time";        // the attempt's moments and its time
constexpr std::string_view kResults = "results";  // the series' times and figures
constexpr std::string_view kButton = "button";    // ready for the next attempt of the game's page
}  // namespace reset

// Virtual-key codes the view acts on.
namespace vk {
constexpr unsigned kEnter = 0x0D;
constexpr unsigned kEscape = 0x1B;
constexpr unsigned kP = 0x50;  // the PVT
constexpr unsigned kX = 0x58;  // also the right mouse button
constexpr unsigned kZ = 0x5A;  // also the left mouse button
// In the flags of a key-down: the key was already down, so this is its auto-repeat.
constexpr unsigned kKeyWasDown = 0x4000;
}  // namespace vk

// Where a text of the given extent starts so that it stands centred horizontally
// and 20 pixels above the vertical centre of client.
Point CenteredTextOrigin(Size text, Rect client);

class CVeskView {
public:
    CVeskView(CVeskDoc& doc, Platform platform);

    CVeskDoc& GetDocument() const { return m_doc; }

    // --- window messages --------------------------------------------------------------
    void OnDraw(Canvas& dc);
    void OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    void OnLButtonDown();
    void OnRButtonDown();
    void OnTimer(unsigned nIdEvent);

    // --- commands -----------------------------------------------------------------
    void ChooseLanguage(char chLanguage);
    void ShowAboutDialog();
    void ShowValidationDialog();
    void ShowHistoryWindow();
    bool ReadVolumeNumber();

    // Runs a command of the menu or toolbar by its number; false for the commands
    // that are the frame's to run (toolbar toggle, exit).
    bool OnCommand(int command);
    // The enable rule of any command: false greys it out.
    bool IsCommandEnabled(int command) const;
    // The check mark of a command that carries one (none: it carries none, or it is
    // the frame's).
    std::optional<bool> IsCommandChecked(int command) const;

    // --- the attempt cycle ------------------------------------------------------------
    void ScheduleAttempt();
    void StartPause();
    void StartTimer();
    void ShowStimulus();
    void StartTiming();
    void StopTiming();
    void ResetState(std::string_view scope);

    // --- the PVT ---------------------------------------------------------------------
    // Shows what the test asks and how long it lasts; any key but Esc starts it
    // (the command line's --pvt: the participant has not read the choice page).
    void OfferPvt(pvt::Test test);
    bool IsPvtRunning() const { return m_pvtPage.Running(); }
    const pvt::Procedure* Pvt() const { return m_pvtPage.Procedure(); }

    // --- a study ----------------------------------------------------------------------
    // Takes the participant of plan through its protocol's steps (or, for a plan
    // without one, asks about a session the history holds, then shows the index
    // page); session: the run's session, as kept.
    void BeginStudy(study::Plan plan, history::Session session);
    bool InStudy() const { return m_study.Active(); }
    // The PVT's time other than the rules' (the program's own tests).
    void SetPvtTestMs(std::uint32_t testMs) { m_pvtPage.SetTestMs(testMs); }

    // --- the markers for a lab's recorder ----------------------------------------------
    // The display has said when the latest paint's picture was shown.
    void PictureShown() { m_markers.PictureShown(); }
    MarkerFeed& Markers() { return m_markers; }

    // --- the records file -----------------------------------------------------------
    void CodeRecordsFile(std::string_view operation);  // "decode" or "encode"
    void ReadRecordsHeader();
    void WriteRecordsHeader();
    void ReadRecords();
    void WriteRecords();
    void SaveRecords();
    // The window goes: the records are saved, and what the history was handed is written.
    void OnDestroy();

    // The view's drawing resources, public so that tests can name what was drawn with.
    const Brush m_brushGreen{{0, 255, 0}};
    const Brush m_brushRed{{255, 0, 0}};
    const Brush m_brushYellow{{255, 255, 0}};
    const Brush m_brushBlue{{0, 100, 255}};
    const Brush m_brushWhite{{255, 255, 255}};
    const Brush m_brushBlack{{0, 0, 0}};
    const Font m_fontText{"Times", 16, 7, 700};
    const Font m_fontPage{"Times", 16, 7, 700};
    const Font m_fontNarrow{"Courier New", 14, 7, 500};

private:
    // --- the operations the view's own messages run ---------------------------------
    void ChooseMode(char chMode);
    void ShowIndexPage();
    // Enable rules: may the command run now?
    bool CanShowIndexPage() const;
    bool CanChooseMode(char chMode) const;
    bool CanChooseLanguage(char chLanguage) const;

    void ExpireTimer();
    void ShowAttemptResult();

    // the result screen
    void ShowResults();
    void ShowModeTitle();
    void ShowSeriesList();
    void ShowSeriesAverage();
    void ShowRecords();
    void ShowNextGameHint();
    void ShowIndexPageHint();

    // the index page
    void ShowExplanationPage();

    // The PVT's page, where the test is chosen (and its first minute for practice).
    void ShowPvtPage();
    // Starts the test at once.
    void StartPvt(pvt::Test test);
    // Shows what a study's run says to show.
    void ShowStudy(const StudyRun::Next& next);

    // records start-up, exit and recovery
    void ComputeFilePositions();
    void CheckRecordsFiles();
    bool LoadRecords();  // false: a recovery message is on the screen, start over next paint
    void RecoverRecords();
    void RestoreRecordsFile();
    void BackupRecordsFile();
    void StoreRecords();     // a save within the records lock
    void AgreeBackupCopy();  // at start-up: the backup copy no older than the file
    void MergeSavedRecords();
    void CheckRecordsWritable();
    void ShowNotices();

    // Hands the answer whose result this paint has drawn to the history, and its
    // series when it ended one; they are written after the paint.
    void LogAnswer(bool seriesEnded, bool sessionRecord, bool totalRecord);
    // The attempt's verdict, and the time measured from the square to the press, as
    // finely as the clock stamped both where that agrees with the ticks.
    history::Verdict AttemptVerdict() const;
    struct Measured {
        std::int64_t us = -1;
        int resolutionUs = 1000;
    };
    Measured MeasuredTime() const;
    // The colour of the attempt's square, as the history names it.
    static const char* SquareColour(const CVeskDoc& doc);
    // The answering key's or button's name in the markers.
    std::string InputName(unsigned nChar) const;

    // drawing helpers shared by the pages
    void ClearClientArea();
    Point GetCenteredTextOrigin(std::string_view text);

    static int ModeIndex(char chMode);
    void Invalidate() { m_platform.window.Invalidate(true); }
    void DrawTextAt(int x, int y, std::string_view text) { m_pDC->TextOut(x, y, text); }
    void ShowRecordsMessage(std::string_view text, int lowerBy);

    // The records file in memory (see RecordsFile.cpp).
    std::string* RecordsFileBytes(bool create);  // null: the file cannot be opened
    void WriteBackRecordsFile();
    void DropRecordsFile();
    void EndRecordsOperation();
    // A start-up or a save: the file is written back only by its closing encode pass.
    class RecordsSequence {
    public:
        explicit RecordsSequence(CVeskView& view);
        ~RecordsSequence();
        RecordsSequence(const RecordsSequence&) = delete;
        RecordsSequence& operator=(const RecordsSequence&) = delete;

    private:
        CVeskView& m_view;
    };

    CVeskDoc& m_doc;
    Platform m_platform;
    RuntimeRandom m_random;   // stands in for the runtime's srand/rand state
    unsigned m_nTimerId = 0;  // returned by SetTimer, handed to KillTimer
    Canvas* m_pDC = nullptr;  // the surface of the paint in progress, else null
    records::Image m_recordsFile;        // the records file while an operation uses it
    bool m_bRecordsSequence = false;     // within a start-up or a save
    bool m_bRecordsWriteFailed = false;  // a write-back of this save failed
    bool m_bBackupFirst = false;         // this save's write-back writes the backup copy before the file
    // The history: an attempt has ended and its result is still to be drawn (and
    // logged), and the counted times of the running series.
    bool m_bAnswerToLog = false;
    // The square's onset and the press, finely, as the clock said when the press was
    // timed: the result is kept after it is drawn, when another key may have come.
    std::optional<Clock::FineMoments> m_stopMoments;
    std::vector<int> m_seriesTimes;
    HistoryQueue m_history{m_doc, m_platform};  // handed over, not yet written
    MarkerFeed m_markers{m_platform, m_history};
    PvtPage m_pvtPage{m_doc, m_platform, m_history, m_markers, m_fontText, m_brushRed};
    StudyRun m_study{m_doc, m_platform, m_history, m_fontText};
    std::optional<bool> m_button;  // the press handled is the left (true) or right mouse button
};
