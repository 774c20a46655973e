/*
 * Turns what the view reports into marker texts and pushes them to an outlet that is open only
 * while the feed is on. The open outlet is itself the switch: without one the reports are dropped.
 * A drawn square's text waits in m_onset until PictureShown brings the display's moment; the other
 * markers go out at once. m_series remembers the series under way, so that turning the feed off or
 * destroying it closes the series before the session.
 */
#include "view/markers/MarkerFeed.h"

#include <cstdio>
#include <random>

#include "history/exports/Exports.h"
#include "markers/Vocabulary.h"

namespace words = markers::words;

MarkerFeed::~MarkerFeed()
{
    SeriesLeft();
    Send(words::SessionEnd(), m_platform.clock.MicrosNow());
}

void MarkerFeed::Turn(bool on, bool keep)
{
    // Saved before the early return, so the choice is kept even where no outlet can be opened or
    // the feed already stands so.
    if (keep)
        m_history.SetSetting(kSetting, on ? "1" : "0");
    if (on == On() || !Available())
        return;
    // The closing markers must go while the outlet is open, as Send drops text without one. A
    // square not yet shown is forgotten, or it would reach the next stream.
    if (!on) {
        SeriesLeft();
        Send(words::SessionEnd(), m_platform.clock.MicrosNow());
        m_outlet.reset();
        m_onset.reset();
        return;
    }
    markers::StreamDescription description;
    description.version = KBR_PROGRAM_VERSION;
    description.sourceId = SourceId();
    description.participant = m_history.Setting(history::kParticipantSetting).value_or("");
    // Where Open gives nothing the feed stays off, and a later call tries again.
    m_outlet = m_platform.markers->Open(description);
    if (m_outlet)
        Send(words::SessionStart(description.version), m_platform.clock.MicrosNow());
}

void MarkerFeed::TurnOnIfKept()
{
    if (m_history.Setting(kSetting).value_or("0") == "1")
        Turn(true, false);
}

std::string MarkerFeed::SourceId()
{
    if (const auto kept = m_history.Setting(kSourceIdSetting))
        return *kept;
    std::random_device random;
    char id[40];
    std::snprintf(id, sizeof id, "kbr_dorin-%08x%08x", random(), random());
    if (!m_history.Keeping())
        return "kbr_dorin";  // no history to keep an id in: the same for every run
    m_history.SetSetting(kSourceIdSetting, id);
    return id;
}

void MarkerFeed::Send(std::string text, std::int64_t momentUs)
{
    if (m_outlet)
        m_outlet->Push({std::move(text), momentUs});
}

void MarkerFeed::SquareDrawn(Mode mode, const std::string& colour, int waitMs)
{
    if (On())
        m_onset = words::Onset(mode, colour, waitMs);
}

void MarkerFeed::PictureShown()
{
    if (!m_onset)
        return;
    // Without an onset moment the marker is dropped; the reset below keeps it from being sent at a
    // later picture's moment.
    if (const auto onsetUs = m_platform.clock.LatestOnsetMicros())
        Send(std::move(*m_onset), *onsetUs);
    m_onset.reset();
}

void MarkerFeed::Pressed(Mode mode, history::Verdict verdict, std::optional<std::int64_t> rtUs,
                         const std::string& input)
{
    if (!On())
        return;
    Send(words::Press(mode, verdict, rtUs, input),
         m_platform.clock.LatestPressMicros().value_or(m_platform.clock.MicrosNow()));
}

void MarkerFeed::Withheld(Mode mode, const std::string& colour)
{
    if (On())
        Send(words::Withheld(mode, colour), m_platform.clock.MicrosNow());
}

void MarkerFeed::SeriesStarted(Mode mode)
{
    if (!On() || m_series)
        return;
    m_series = mode;
    Send(words::SeriesStart(mode), m_platform.clock.MicrosNow());
}

void MarkerFeed::SeriesEnded(Mode mode, double averageMs, int bestMs, const char* record)
{
    if (!On())
        return;
    // Cleared so that a later SeriesLeft does not report a completed series as left.
    m_series.reset();
    Send(words::SeriesEnd(mode, averageMs, bestMs, record), m_platform.clock.MicrosNow());
}

void MarkerFeed::PvtStarted(const std::string& test, bool practice)
{
    if (On())
        Send(words::PvtStart(test, practice), m_platform.clock.MicrosNow());
}

void MarkerFeed::TimedOut(Mode mode)
{
    if (On())
        Send(words::Timeout(mode), m_platform.clock.MicrosNow());
}

void MarkerFeed::PvtEnded(const std::string& test, bool stopped)
{
    if (On())
        Send(words::PvtEnd(test, stopped), m_platform.clock.MicrosNow());
}

void MarkerFeed::SeriesLeft()
{
    if (!On() || !m_series)
        return;
    Send(words::SeriesLeft(*m_series), m_platform.clock.MicrosNow());
    m_series.reset();
}
