// The answers handed to the history and not yet written: written once the paint that
// showed them is done, or at the end; kept in memory while another program holds the
// database, and said in the window when the history cannot be kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "document/VeskDoc.h"
#include "history/HistoryLog.h"
#include "view/Platform.h"

class HistoryQueue {
public:
    HistoryQueue(CVeskDoc& doc, Platform platform) : m_doc(doc), m_platform(platform) {}
    HistoryQueue(const HistoryQueue&) = delete;
    HistoryQueue& operator=(const HistoryQueue&) = delete;

    // True while answers are kept: there is a history and nothing has stopped it.
    bool Keeping() const { return m_platform.history && m_doc.m_nHistoryProblem == 0; }
    // An answer, a series, or both (the answer that ended it); written after the
    // paint in progress.
    void Hand(std::optional<history::Answer> answer, std::optional<history::Series> series);
    // Writes what was handed over and not yet written; a problem stops the history
    // and, unless the program is ending, is told in the window.
    void Write(bool ending);
    // A setting kept with the history, where it is kept.
    std::optional<std::string> Setting(const std::string& key) const;
    void SetSetting(const std::string& key, const std::string& value);

    // What the window says of the history, in the document's language.
    const char* ProblemText() const;
    const char* WaitingText() const;

private:
    struct Handed {
        std::optional<history::Answer> answer;  // none: a series that ended after its last answer
        std::optional<history::Series> series;
    };
    CVeskDoc& m_doc;
    Platform m_platform;
    std::vector<Handed> m_queue;  // handed over, not yet written
};
