// The answers handed to the history and not yet written: written once the paint that
// showed them is done, or at the end; kept in memory while another program holds the
// database, and said in the window when the history cannot be kept.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // A study's rating, and the end of its session (early: before its protocol's last
    // step), written in turn with the answers.
    void HandRating(const history::Rating& rating);
    void HandSessionEnd(bool early, std::int64_t utcMillis, int utcOffsetMinutes);
    // The run's session as it is to be kept from now on (its labels settled).
    void BeginSession(const history::Session& session);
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
    struct SessionEnd {
        bool early = false;
        std::int64_t utcMillis = 0;
        int utcOffsetMinutes = 0;
    };
    struct Handed {
        std::optional<history::Answer> answer;  // none: a series that ended after its last answer, or
        std::optional<history::Series> series;  // neither: a rating or a session's end
        std::optional<history::Rating> rating = std::nullopt;
        std::optional<SessionEnd> end = std::nullopt;
    };
    history::Problem Keep(const Handed& handed);
    CVeskDoc& m_doc;
    Platform m_platform;
    std::vector<Handed> m_queue;  // handed over, not yet written
};
