/*
 * Keeps the listed sessions, the picked session's answers and the two picked row numbers in step
 * while the pages beneath them are read again. Listing sessions ends by picking one, and picking
 * one reads its answers, so a refresh runs through both. Changing the mode or the participant
 * leaves the listed rows as they were until the sessions are listed again. Picks are kept as row
 * numbers with -1 for none, and are checked against the list's size each time they are used.
 */
#include "host/HistoryModel.h"

#include <utility>

namespace host {

HistoryModel::HistoryModel(const history::WindowRequest& request, std::string databasePath)
    : m_pages(request, std::move(databasePath)), m_mode(request.mode), m_modeChosen(request.modeChosen)
{
    // Without labels the list stays empty, not even holding the entry for everyone, so choice 0 is
    // then refused as well.
    if (const std::vector<std::string> labels = m_pages.Participants(); !labels.empty()) {
        m_participantChoices.push_back(ChooseText(request.language, history::text::kAllParticipants));
        m_participantChoices.insert(m_participantChoices.end(), labels.begin(), labels.end());
    }
}

bool HistoryModel::Read()
{
    if (!m_pages.Read())
        return false;
    if (!m_modeChosen) {
        // Starting from 0 with a strict comparison, a tie goes to the mode met first, and the
        // request's mode stays where no summary has a later time.
        std::int64_t latest = 0;
        for (const ::Mode mode : kModes)
            if (const history::ModeSummary* summary = m_pages.ModeOf(mode);
                summary && summary->latestUtcMillis > latest) {
                latest = summary->latestUtcMillis;
                m_mode = mode;
            }
    }
    return true;
}

void HistoryModel::ChooseParticipant(int choice)
{
    if (choice < 0 || choice >= static_cast<int>(m_participantChoices.size()) || choice == m_participantChosen)
        return;
    m_participantChosen = choice;
    // Choice 0 is a translated caption, not a label, so an empty string is passed in its place.
    m_pages.ShowParticipant(choice == 0 ? std::string() : m_participantChoices[static_cast<std::size_t>(choice)]);
}

const history::sessions::SessionRow* HistoryModel::SessionPicked() const
{
    return m_pickedSession >= 0 && m_pickedSession < static_cast<int>(m_sessions.size())
               ? &m_sessions[static_cast<std::size_t>(m_pickedSession)]
               : nullptr;
}

const history::StoredAnswer* HistoryModel::AnswerPicked() const
{
    return m_pickedAnswer >= 0 && m_pickedAnswer < static_cast<int>(m_answers.size())
               ? &m_answers[static_cast<std::size_t>(m_pickedAnswer)]
               : nullptr;
}

void HistoryModel::ListSessions()
{
    const history::sessions::SessionRow* before = SessionPicked();
    // The id is copied out before the list is replaced, because the pointer leads into the old
    // rows.
    const std::int64_t pickedSession = before ? before->session : -2;
    m_sessions = m_pages.Sessions(m_mode);
    int again = -1;
    for (std::size_t i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i].session == pickedSession)
            again = static_cast<int>(i);
    if (again < 0 && !m_sessions.empty())
        again = 0;  // the latest
    PickSession(again);
}

void HistoryModel::PickSession(int row)
{
    // Taken while the old answers are still there; clearing them would lose the series to compare
    // with.
    const history::StoredAnswer* before = AnswerPicked();
    const std::int64_t pickedSeries = before ? before->series : 0;
    m_pickedSession = row >= 0 && row < static_cast<int>(m_sessions.size()) ? row : -1;
    m_answers.clear();
    if (const history::sessions::SessionRow* session = SessionPicked())
        m_answers = m_pages.Answers(*session);
    const int stays = m_pickedAnswer;
    m_pickedAnswer = -1;
    // Both row and series must match: with row 2 of series 7 picked, the pick survives only if the
    // new row 2 is of series 7 too.
    if (stays >= 0 && stays < static_cast<int>(m_answers.size()) && pickedSeries > 0 &&
        m_answers[static_cast<std::size_t>(stays)].series == pickedSeries)
        m_pickedAnswer = stays;
}

void HistoryModel::PickAnswer(int row)
{
    m_pickedAnswer = row >= 0 && row < static_cast<int>(m_answers.size()) ? row : -1;
}

HistoryModel::Mark HistoryModel::SessionMark() const
{
    const history::sessions::SessionRow* row = SessionPicked();
    const bool offered = row && row->session > 0;
    // The label is set even when nothing is offered, so a shell can show it on a disabled button.
    return {offered, offered && row->excluded ? &history::text::kIncludeSession : &history::text::kExcludeSession};
}

HistoryModel::Mark HistoryModel::SeriesMark() const
{
    const history::StoredAnswer* row = AnswerPicked();
    const bool offered = row && row->series > 0;
    return {offered, offered && row->seriesExcluded ? &history::text::kIncludeSeries : &history::text::kExcludeSeries};
}

std::optional<std::string> HistoryModel::ToggleMark(bool session)
{
    std::int64_t id = 0;
    bool exclude = false;
    if (session) {
        if (const history::sessions::SessionRow* row = SessionPicked()) {
            id = row->session;
            exclude = !row->excluded;
        }
    } else if (const history::StoredAnswer* row = AnswerPicked()) {
        id = row->series;
        exclude = !row->seriesExcluded;
    }
    // Covers both nothing picked, where id is still 0, and a picked row without a positive id.
    if (id <= 0)
        return std::nullopt;
    // The listed rows keep their old flags after this, so the sessions must be listed again before
    // the marks show the change.
    return m_pages.Exclude(session, id, exclude);
}

}  // namespace host
