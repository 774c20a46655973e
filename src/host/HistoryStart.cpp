/*
 * Opens the place a run's answers go to and begins the session there. The session is composed
 * first, from the desktop and the plan, then either a CSV file or the history database is opened.
 * Trouble with the database reaches the user through the document's notices.
 */
#include "host/HistoryStart.h"

#include <cstdio>

#include "history/CsvLog.h"
#include "host/StudyStart.h"

namespace host {

std::unique_ptr<history::SqliteHistory> StartHistory(const std::string& path, CVeskDoc& doc)
{
    history::Problem problem = history::Problem::None;
    auto log = history::SqliteHistory::OpenForWriting(path, &problem, [&path](int from, int to) {
        std::fprintf(stderr, "kbr_dorin: bringing the history %s up to date (from version %d to %d)...\n",
                     path.c_str(), from, to);
        std::fflush(stderr);
    });
    // Tested before the null check, so a locked history is reported as waiting and not as stopped.
    if (problem == history::Problem::Locked) {
        doc.m_bHistoryWaited = true;
        doc.m_nNotices |= notice::kHistoryWaiting;
    } else if (!log) {
        // A null log with no problem named is still recorded as a problem, as Other.
        doc.m_nHistoryProblem =
            static_cast<int>(problem == history::Problem::None ? history::Problem::Other : problem);
        doc.m_nNotices |= notice::kHistoryStopped;
    }
    return log;
}

std::unique_ptr<history::Log> OpenAnswers(CVeskDoc& doc, const DesktopName& desktop, const char* answersCsv,
                                          study::Plan* plan, history::Session* begun)
{
    history::Session session{0, desktop.system, desktop.compositor};
    if (plan)
        session = SessionOf(*plan, session);
    std::unique_ptr<history::Log> answers;
    if (answersCsv && *answersCsv) {
        answers = history::CsvLog::Open(answersCsv);
    } else if (auto kept = StartHistory(history::kDatabaseName, doc)) {
        // Nothing of a session the history holds is overwritten: the run asks first.
        if (std::vector<history::KeptSession> sessions; plan && kept->ReadSessions(&sessions))
            CheckHeldSession(sessions, plan);
        answers = std::move(kept);
    }
    // Begun only after the held sessions were read above, so this run's own session is not among
    // those the plan is checked against.
    if (answers)
        answers->BeginSession(session);
    // Filled in even when no log could be opened.
    if (begun)
        *begun = session;
    return answers;
}

}  // namespace host
