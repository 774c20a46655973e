// Where a run of the game keeps its answers, opened the same way by both shells.
#pragma once

#include <memory>
#include <string>

#include "document/VeskDoc.h"
#include "history/HistoryLog.h"
#include "history/sqlite/SqliteHistory.h"
#include "platform/DesktopName.h"
#include "study/Plan.h"

namespace host {

// Opens the history at path for the run of doc, an earlier version's brought up to
// date first (said on the console: a large one takes seconds before the window
// shows). Where it cannot be written the document is told why, for the window to
// say once, and null is returned; where another program holds it, the document is
// told that answers wait for it.
std::unique_ptr<history::SqliteHistory> StartHistory(const std::string& path, CVeskDoc& doc);

// The run's answers with a session of desktop begun: kept in the history beside the
// records, or, where answersCsv names a file (the timing benchmarks), appended to it
// as CSV rows, leaving the user's history alone. Null where they cannot be kept.
// plan, where given: the session is the plan's participant's, and the plan learns
// whether the history holds that session already; *begun is the session begun.
std::unique_ptr<history::Log> OpenAnswers(CVeskDoc& doc, const DesktopName& desktop, const char* answersCsv,
                                          study::Plan* plan = nullptr, history::Session* begun = nullptr);

}  // namespace host
