// The markers the view sends a lab's recorder (see markers/Vocabulary.h): on from
// the command line for a run, or from the menu, where the choice is kept with the
// history's settings. Each is stamped with the moment it stands for, as the clock
// measured it, and sent as soon as that moment is known: a press at once, a square
// once the display has said when it showed it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "document/Mode.h"
#include "history/HistoryLog.h"
#include "markers/Marker.h"
#include "view/Platform.h"
#include "view/history/HistoryQueue.h"

class MarkerFeed {
public:
    MarkerFeed(Platform platform, HistoryQueue& history) : m_platform(platform), m_history(history) {}
    // The stream ends with the session.
    ~MarkerFeed();
    MarkerFeed(const MarkerFeed&) = delete;
    MarkerFeed& operator=(const MarkerFeed&) = delete;

    // Markers can be sent: the program was built with an outlet.
    bool Available() const { return m_platform.markers != nullptr; }
    bool On() const { return m_outlet != nullptr; }
    // Opens or closes the stream; keep: the choice holds for the next runs too.
    void Turn(bool on, bool keep);
    // Opens the stream where the choice kept says so.
    void TurnOnIfKept();

    // A square drawn in the paint in progress; its onset is sent once it is shown.
    void SquareDrawn(Mode mode, const std::string& colour, int waitMs);
    // The display has said when the latest paint's picture was shown.
    void PictureShown();
    // An answer, at the moment of the press: its verdict, and the time measured
    // where one was. input: the key's or button's name (markers::words).
    void Pressed(Mode mode, history::Verdict verdict, std::optional<std::int64_t> rtUs, const std::string& input);
    // Mode B's green square let pass: now, at the end of its second.
    void Withheld(Mode mode, const std::string& colour);
    // A series begins with its first wait (nothing where one is under way), and ends
    // complete or is left.
    void SeriesStarted(Mode mode);
    void SeriesEnded(Mode mode, double averageMs, int bestMs, const char* record);
    void SeriesLeft();
    // The PVT: its start, a counter that ran to its end, the test's end.
    void PvtStarted(const std::string& test, bool practice);
    void TimedOut(Mode mode);
    void PvtEnded(const std::string& test, bool stopped);

    // The key kept with the history's settings: "1" on, "0" off.
    static constexpr const char* kSetting = "lsl_markers";
    // The stream's source id, made once per installation and kept beside.
    static constexpr const char* kSourceIdSetting = "lsl_source_id";

private:
    void Send(std::string text, std::int64_t momentUs);
    std::string SourceId();

    Platform m_platform;
    HistoryQueue& m_history;
    std::unique_ptr<markers::Outlet> m_outlet;
    std::optional<std::string> m_onset;  // the text of a square drawn, not yet shown
    std::optional<Mode> m_series;        // the series under way
};
