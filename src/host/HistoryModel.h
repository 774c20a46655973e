// What the History window holds while it is open, for either shell: the mode shown,
// the sessions listed with the one picked, that session's answers with the one
// picked, and what the marks' buttons offer. A shell lists the rows it is given,
// tells which row the user picked, and shows the buttons as they are said to be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryWindow.h"
#include "history/window/HistoryPages.h"
#include "text/Language.h"

namespace host {

class HistoryModel {
public:
    HistoryModel(const history::WindowRequest& request, std::string databasePath);

    // Reads the history's summary as the window opens (as HistoryPages::Read);
    // where no mode's page was open, the mode shown first is the one played last.
    bool Read();

    // The history read: the charts' summary, the Measures page, the exports.
    history::window::HistoryPages& Pages() { return m_pages; }
    const history::window::HistoryPages& Pages() const { return m_pages; }

    // The choices of whom it shows where the history holds a study's participants:
    // everyone first, then each participant's label; none for a person training
    // alone, where nothing is offered.
    const std::vector<std::string>& ParticipantChoices() const { return m_participantChoices; }
    int ParticipantChosen() const { return m_participantChosen; }
    // Shows everyone (0) or one participant (a later choice): the summary is read
    // anew, and the sessions when they are listed next.
    void ChooseParticipant(int choice);

    ::Mode ModeShown() const { return m_mode; }
    void SetMode(::Mode mode) { m_mode = mode; }

    // Reads the mode's sessions anew. The session picked before stays picked where
    // it is still listed, else the latest is; then as PickSession.
    void ListSessions();
    const std::vector<history::sessions::SessionRow>& Sessions() const { return m_sessions; }
    int PickedSession() const { return m_pickedSession; }
    // The user picked a session row (-1: none): its answers are read, and the answer
    // picked before stays picked where its row holds an answer of the same series
    // (the same session read again).
    void PickSession(int row);
    const std::vector<history::StoredAnswer>& Answers() const { return m_answers; }
    int PickedAnswer() const { return m_pickedAnswer; }
    void PickAnswer(int row);

    // A mark's button: offered when something that can be marked is picked, and
    // whether it counts that again or leaves it out.
    struct Mark {
        bool offered = false;
        const LangText* label = nullptr;
    };
    Mark SessionMark() const;
    Mark SeriesMark() const;
    // Leaves out the session (else the series of the answer) picked, or counts it
    // again: nothing when nothing that can be marked is picked, else the sentence to
    // say when it could not be done, or empty when done (the summary is read anew).
    std::optional<std::string> ToggleMark(bool session);

private:
    const history::sessions::SessionRow* SessionPicked() const;
    const history::StoredAnswer* AnswerPicked() const;

    history::window::HistoryPages m_pages;
    ::Mode m_mode;
    bool m_modeChosen;
    std::vector<history::sessions::SessionRow> m_sessions;
    std::vector<history::StoredAnswer> m_answers;
    std::vector<std::string> m_participantChoices;
    int m_participantChosen = 0;
    int m_pickedSession = -1;
    int m_pickedAnswer = -1;
};

}  // namespace host
