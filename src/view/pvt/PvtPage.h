// The PVT's page, an object of the view: the choice of the test, the test itself (a
// red counter in the white view, timed as the squares are) and its scores. Each
// trial goes to the history as it ends, the test as a series when it is over.
#pragma once

#include <cstdint>
#include <optional>

#include "document/VeskDoc.h"
#include "platform/Canvas.h"
#include "pvt/Procedure.h"
#include "view/Platform.h"
#include "view/history/HistoryQueue.h"
#include "view/markers/MarkerFeed.h"

class PvtPage {
public:
    // text and red: the view's font of its pages and its red brush.
    PvtPage(CVeskDoc& doc, Platform platform, HistoryQueue& history, MarkerFeed& markers, const Font& text,
            const Brush& red)
        : m_doc(doc), m_platform(platform), m_history(history), m_markers(markers), m_fontText(text), m_brushRed(red)
    {
    }
    PvtPage(const PvtPage&) = delete;
    PvtPage& operator=(const PvtPage&) = delete;

    // With the page up: shows what the test asks and how long it lasts; any key but
    // Esc starts it. practice: with the practice minute or not, whatever the page's
    // choice (a protocol's step says); none: as the page's choice.
    void Offer(pvt::Test test, std::optional<bool> practice = std::nullopt);
    // With the page up: starts the test at once.
    void Start(pvt::Test test, std::optional<bool> practice = std::nullopt);
    bool Running() const;
    // A test has run on the page and is over (its scores are up).
    bool Over() const { return m_pvt && !Running(); }
    // The test's time other than the rules' (the program's own tests); 0: the rules'.
    void SetTestMs(std::uint32_t testMs) { m_testMs = testMs; }
    // Played as a study's step: its hints say so (no index page, no second run).
    // feedback: the scores are shown to the participant when the test is over.
    void SetInStudy(bool inStudy, bool feedback = true)
    {
        m_bInStudy = inStudy;
        m_bFeedback = feedback;
    }
    // Leaving the page while a test runs stops it (kept as stopped).
    void Leave();
    // The program's end cuts a running test short: it is kept, marked stopped.
    void StopIfRunning();
    const pvt::Procedure* Procedure() const { return m_pvt ? &*m_pvt : nullptr; }

    // What the page shows in a paint, on a cleared page.
    void Draw(Canvas& dc);
    // The handlers while the page is up; false: the key is not the PVT's. input: the
    // key's or button's name in the markers.
    bool OnKey(unsigned nChar, const std::string& input);
    void OnTimer();

private:
    void Respond(const std::string& input);
    void End(bool stopped);
    void ScheduleTimer();
    void KillTimer();
    void LogTrial(const pvt::Trial& trial);
    bool Practice();

    CVeskDoc& m_doc;
    Platform m_platform;
    HistoryQueue& m_history;
    MarkerFeed& m_markers;
    const Font& m_fontText;
    const Brush& m_brushRed;
    // The test of the page (none: the choice), the counter to be shown in the next
    // paint, what its place shows, whether the first minute is for practice, and how
    // many trials went to the history.
    std::optional<pvt::Procedure> m_pvt;
    std::optional<pvt::Test> m_offered;  // shown with its instructions, started by a key
    std::optional<bool> m_offeredPractice;
    std::uint32_t m_testMs = 0;
    bool m_bInStudy = false;
    bool m_bFeedback = true;
    bool m_bCounterDue = false;
    pvt::Procedure::Display m_shown;
    std::optional<bool> m_practice;
    int m_nTrialsLogged = 0;
    std::uint32_t m_dwEnded = 0;  // the tick the test ended at
};
