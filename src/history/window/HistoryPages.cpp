/*
 * Serves the history window from the database file, which the methods that need it open anew and
 * let go when they return. Read fills the summary, and what it finds stays until the next Read;
 * changing the participant or an exclusion reads again so that the summary follows. The chosen
 * participant narrows the summary, measures, sessions and answers, but not the list of
 * participants or the exports. Failures come back as empty results, false or a text to show, not
 * as a Problem.
 */
#include "history/window/HistoryPages.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "history/exports/Exports.h"
#include "history/sqlite/SqliteHistory.h"
#include "text/Format.h"
#include "text/Label.h"

namespace history::window {

namespace {

// Wall-clock time since 1970, to be compared with the stored UTC times; the steady clock used for
// measuring in Read has no such origin.
std::int64_t NowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

HistoryPages::HistoryPages(const WindowRequest& request, std::string databasePath)
    : m_request(request), m_databasePath(std::move(databasePath))
{
}

// Null when the database cannot be opened; the reason is dropped, and the callers then return what
// they have without it.
std::unique_ptr<SqliteHistory> HistoryPages::Open() const
{
    Problem problem;
    auto log = SqliteHistory::OpenForReading(m_databasePath, &problem);
    if (log)
        log->OnlyParticipant(m_participant);
    return log;
}

bool HistoryPages::Read()
{
    const auto started = std::chrono::steady_clock::now();
    Problem problem;
    if (const auto log = SqliteHistory::OpenForReading(m_databasePath, &problem)) {
        log->OnlyParticipant(m_participant);
        m_readable = log->ReadSummary(NowMillis(), &m_summary);
    } else {
        // With no database opened, the Problem alone tells an empty history from a failed read.
        m_readable = problem == Problem::Other;  // never written: an empty history
    }
    m_readMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return m_readable;
}

// Opens the database without the participant filter, or the list would shrink to the one being
// shown.
std::vector<std::string> HistoryPages::Participants() const
{
    std::vector<std::string> labels;
    std::vector<KeptSession> sessions;
    Problem problem;
    if (const auto log = SqliteHistory::OpenForReading(m_databasePath, &problem); log && log->ReadSessions(&sessions))
        for (const KeptSession& kept : sessions)
            if (!kept.session.participant.empty())
                labels.push_back(kept.session.participant);
    // Numbers by their value (2 before 10), then the rest by their letters.
    std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
        const auto number = [](const std::string& s) {
            // Nine digits are at most 999,999,999, which fits even a 32-bit long, so std::stol
            // cannot overflow. An empty label would pass this test and make std::stol throw; the
            // loop above keeps those out.
            return s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (number(a) != number(b))
            return number(a);
        // Labels of equal value but different writing, such as 07 and 7, fall through to the
        // comparison by letters, so they keep a fixed order and both stay in the list.
        if (number(a) && std::stol(a) != std::stol(b))
            return std::stol(a) < std::stol(b);
        return a < b;
    });
    // std::unique drops only neighbours, so it relies on the sort before it.
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    return labels;
}

void HistoryPages::ShowParticipant(std::string label)
{
    m_participant = std::move(label);
    Read();
}

std::string HistoryPages::Folder() const
{
    std::error_code ignored;
    // The path is UTF-8. Going through char8_t makes the library read it as such, where plain
    // chars would be taken in the system's code page on Windows. It is made absolute first, since
    // a bare file name has no parent folder.
    const std::u8string name(m_databasePath.begin(), m_databasePath.end());
    const auto path = std::filesystem::absolute(std::filesystem::path(name), ignored).parent_path();
    const auto utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

measures::Table HistoryPages::Measures(Mode mode, int period) const
{
    measures::PeriodMeasures measured;
    // Set before reading, so that the table has its mode even if the database does not open.
    measured.now.mode = measured.before.mode = mode;
    if (const auto log = Open())
        measures::ReadPeriod(*log, mode, static_cast<measures::Period>(period), NowMillis(), &measured);
    // A null pointer tells MakeTable that there is no earlier period to compare with.
    return measures::MakeTable(measured.now, measured.hasBefore ? &measured.before : nullptr, m_request.language);
}

std::vector<sessions::SessionRow> HistoryPages::Sessions(Mode mode) const
{
    std::vector<sessions::SessionRow> all, rows;
    if (const auto log = Open())
        sessions::ReadSessions(*log, &all);
    for (auto& row : all)
        if (row.mode == mode)
            rows.push_back(std::move(row));
    return rows;
}

std::vector<StoredAnswer> HistoryPages::Answers(const sessions::SessionRow& row) const
{
    std::vector<StoredAnswer> answers;
    AnswerQuery query;
    query.mode = row.mode;
    // A row without a session must ask for kNoSession: 0 would mean no filter and bring in the
    // answers of every session.
    query.session = row.session > 0 ? row.session : AnswerQuery::kNoSession;
    if (const auto log = Open())
        log->ReadAnswers(query, [&](const StoredAnswer& a) {
            answers.push_back(a);
            return true;
        });
    return answers;
}

// Returns an empty text on success and the message to show otherwise. The tests run from left to
// right, so log is used only once it is known not to be null.
std::string HistoryPages::Exclude(bool session, std::int64_t id, bool excluded)
{
    Problem problem;
    const auto log = SqliteHistory::OpenForWriting(m_databasePath, &problem);
    if (id <= 0 || !log ||
        log->Exclude(session ? SqliteHistory::Unit::Session : SqliteHistory::Unit::Series, id, excluded) !=
            Problem::None)
        return ChooseText(m_request.language, text::kExcludeFailed);
    Read();
    return {};
}

HistoryPages::Said HistoryPages::ExportCsvTo(const std::string& path) const
{
    std::string error;
    const int rows = ExportCsv(m_databasePath, path, &error);
    // Only a negative count is a failure; 0 rows is an export with nothing in it.
    if (rows < 0)
        return {false, Format(ChooseText(m_request.language, text::kExportFailed), path.c_str())};
    return {true, Format(ChooseText(m_request.language, text::kExported, rows), rows, path.c_str())};
}

HistoryPages::Said HistoryPages::ExportBidsTo(const std::string& folder, const std::string& version) const
{
    std::string error;
    const int rows = ExportBids(m_databasePath, folder, std::nullopt, version, &error);
    // The reason is added to the message here, unlike in the CSV export.
    if (rows < 0)
        return {false, Format(ChooseText(m_request.language, text::kExportFailed), folder.c_str()) + " " + error};
    return {true, Format(ChooseText(m_request.language, text::kBidsWritten, rows), rows, folder.c_str())};
}

bool HistoryPages::AsksParticipant() const
{
    Problem problem;
    const auto log = SqliteHistory::OpenForWriting(m_databasePath, &problem);
    // False also when the database cannot be opened for writing, as an answer could not be kept
    // then.
    return log && !log->Setting(kParticipantSetting);
}

bool HistoryPages::KeepParticipant(const std::string& label) const
{
    Problem problem;
    const auto log = SqliteHistory::OpenForWriting(m_databasePath, &problem);
    // The label is checked before the setting is written, so a bad one leaves the old setting as
    // it was.
    return IsLabel(label) && log && log->SetSetting(kParticipantSetting, label) == Problem::None;
}

}  // namespace history::window
