// What the history's tables, windows and exports read of a kept history, and the
// marks a person puts on its sessions and series.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "history/HistoryLog.h"
#include "history/Summary.h"

namespace history {

class Reader {
public:
    virtual ~Reader() = default;

    // What the History window shows; nowMillis marks the start of the last 30 days.
    // False when the history could not be read.
    virtual bool ReadSummary(std::int64_t nowMillis, Summary* summary) = 0;
    // Every answer, oldest first, until each returns false; false when reading failed.
    virtual bool ForEachAnswer(const std::function<bool(const StoredAnswer&)>& each) = 0;
    // The answers query picks, oldest first, the same way.
    virtual bool ReadAnswers(const AnswerQuery& query, const std::function<bool(const StoredAnswer&)>& each) = 0;
    // Every session kept, oldest first.
    virtual bool ReadSessions(std::vector<KeptSession>* sessions) = 0;
    // Every rating kept, oldest first.
    virtual bool ReadRatings(std::vector<KeptRating>* ratings) = 0;
    // The latest count sessions (not excluded) with answers in mode, latest first.
    virtual bool LatestSessions(Mode mode, int count, std::vector<std::int64_t>* ids) = 0;

    // Marks a session or a series as excluded, or takes the mark away: it is kept
    // and exported with it, and left out of the charts, the counts and the measures.
    // Other: there is no such session or series.
    enum class Unit { Session, Series };
    virtual Problem Exclude(Unit unit, std::int64_t id, bool excluded) = 0;
};

}  // namespace history
