// What the History window shows, read from the history for either shell: the
// summary its charts are drawn from, the Measures page of a mode and period, the
// Sessions page with a session's answers, the marks that exclude a session or a
// series, and the exports with the sentence the window says of them. The window
// only lays these out; each call reads the database anew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryWindow.h"
#include "history/Summary.h"
#include "history/exports/Exports.h"
#include "history/measures/MeasuresTable.h"
#include "history/sessions/SessionTable.h"

namespace history {
class SqliteHistory;
}

namespace history::window {

class HistoryPages {
public:
    HistoryPages(const WindowRequest& request, std::string databasePath);

    // Reads the summary the charts show; false (and Readable() false) when the
    // history is there but cannot be read. A history never written is an empty one.
    bool Read();
    bool Readable() const { return m_readable; }
    // The summary of mode, null when the history cannot be read.
    const ModeSummary* ModeOf(Mode mode) const { return m_readable ? &m_summary.Of(mode) : nullptr; }
    // The folder the database is in (UTF-8), named when it cannot be read.
    std::string Folder() const;
    // The participants of the studies the history holds, by their labels in order;
    // none for a person training alone.
    std::vector<std::string> Participants() const;
    // Shows one participant's sessions from now on ("": everyone's, the runs of no
    // participant too), and reads the summary anew.
    void ShowParticipant(std::string label);
    const std::string& ParticipantShown() const { return m_participant; }
    // The time it took to read the summary, for the benchmark.
    double ReadMillis() const { return m_readMillis; }

    // The Measures page: the measures of mode in the period (a measures::Period)
    // against the period before it.
    measures::Table Measures(Mode mode, int period) const;
    // The Sessions page: the mode's sessions, latest first, and their cells.
    std::vector<sessions::SessionRow> Sessions(Mode mode) const;
    // The answers of a session row, oldest first.
    std::vector<StoredAnswer> Answers(const sessions::SessionRow& row) const;
    // Marks a session (else a series) as excluded or counts it again, then reads
    // the summary anew; the sentence to say when it could not be done, else empty.
    std::string Exclude(bool session, std::int64_t id, bool excluded);

    // Writes every answer as CSV to path, or as a BIDS dataset into folder (with the
    // participant's label kept with the history); the sentence that says how it went,
    // and whether it was written.
    struct Said {
        bool done = false;
        std::string sentence;
    };
    Said ExportCsvTo(const std::string& path) const;
    Said ExportBidsTo(const std::string& folder, const std::string& version) const;
    // Whether the participant's label for the BIDS export is to be asked (it is
    // asked once, and kept with the history), and keeping one; false when it is not
    // a label or cannot be kept.
    bool AsksParticipant() const;
    bool KeepParticipant(const std::string& label) const;

private:
    // The history opened for reading what is shown.
    std::unique_ptr<SqliteHistory> Open() const;

    WindowRequest m_request;
    std::string m_databasePath;
    std::string m_participant;  // shown alone; "": everyone
    history::Summary m_summary;
    bool m_readable = false;
    double m_readMillis = 0;
};


}  // namespace history::window
