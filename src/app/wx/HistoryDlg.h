// CHistoryDlg: the History window. Per mode a chart of the series averages over
// time with the all-time record marked, a histogram of single reaction times (all
// time and the last 30 days) and the last series with its figures; and the export
// of every answer to CSV.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/geometry.h>

#include "history/HistoryWindow.h"
#include "history/chart/ChartModel.h"
#include "history/exports/Exports.h"
#include "history/sessions/SessionTable.h"
#include "history/window/HistoryPages.h"
#include "host/HistoryModel.h"

class wxButton;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxStaticText;

namespace history {

// The drawing of one mode's history (as the chart model lays it out); crisp at any
// scale (anti-aliased vector drawing in logical pixels), in the colours of the
// desktop's theme. A series is picked with the arrow keys (Home, End, Page Up and
// Down too) or the pointer; its date, time and average are shown and described.
class HistoryChart : public wxWindow {
public:
    HistoryChart(wxWindow* parent, const WindowRequest& request);

    void ShowMode(const ModeSummary* summary, Mode mode);  // null: nothing could be read
    // The folder of the database, named when it cannot be read.
    void SetFolder(const wxString& folder) { m_folder = folder; }
    // Where the latest paint put each series average and the record line, in
    // client coordinates; the colour of the averages.
    const std::vector<wxPoint2DDouble>& AveragePoints() const { return m_points; }
    double RecordY() const { return m_recordY; }
    wxColour LineColour() const;
    // The size below which its texts would no longer fit.
    wxSize MinimumSize();
    // The series picked (-1: none); picks one (clamped to the series there are).
    int Selected() const { return m_selected; }
    void Select(int series);
    // What a screen reader is told of it, and who is told when that changes.
    const std::string& Description() const { return m_description; }
    void OnDescribed(std::function<void(const std::string&)> told) { m_onDescribed = std::move(told); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void Described();

    WindowRequest m_request;
    wxString m_folder;
    const ModeSummary* m_summary = nullptr;
    Mode m_mode = Mode::A;
    std::vector<wxPoint2DDouble> m_points;
    double m_recordY = -1.0;
    int m_selected = -1;
    chart::Picture m_picture;  // of the latest paint
    std::string m_description;
    std::function<void(const std::string&)> m_onDescribed;
};

// The window: the mode chosen (and, where the history holds a study's participants,
// whom it shows) above three pages, the charts, the measures of a period against the
// period before it, and the sessions, whose sessions and series can be excluded (and
// counted again); the exports below.
class CHistoryDlg : public wxDialog {
public:
    enum : int {
        kIdModeA = 1101,  // modes B, C: 1102, 1103; the PVT: kIdModePvt
        kIdChart = 1104,
        kIdExport = 1105,
        kIdStatus = 1106,
        kIdPages = 1107,
        kIdPeriod = 1108,
        kIdMeasures = 1109,
        kIdComparison = 1110,
        kIdSessions = 1111,
        kIdAnswers = 1112,
        kIdExcludeSession = 1113,
        kIdExcludeSeries = 1114,
        kIdBids = 1115,
        kIdModePvt = 1116,
        kIdParticipantLabel = 1123,
        kIdParticipant = 1124,  // whom it shows: everyone or one participant
    };
    static constexpr int ModeButtonId(Mode mode)
    {
        return mode == Mode::Pvt ? kIdModePvt : kIdModeA + static_cast<int>(IndexOf(mode));
    }
    enum : int { kChartsPage, kMeasuresPage, kSessionsPage };

    // Reads the history at databasePath (the time it took is kept for the benchmark).
    CHistoryDlg(wxWindow* parent, const WindowRequest& request, const std::string& databasePath);

    HistoryChart& Chart() { return *m_chart; }
    bool Readable() const { return m_model.Pages().Readable(); }
    double ReadMillis() const { return m_model.Pages().ReadMillis(); }
    // Writes the CSV to path and says how it went in the window; false on failure.
    bool ExportTo(const std::string& path);
    // The Measures page, of the period given (a measures::Period).
    void ShowMeasuresOf(int period);
    // Writes the BIDS dataset into folder (new or empty) with the participant's label
    // kept with the history, and says how it went; false on failure.
    bool ExportBidsTo(const std::string& folder);

private:
    void OnExport(wxCommandEvent& event);
    void OnExportBids(wxCommandEvent& event);
    // Reads the history again (after a change of marks) and shows mode.
    void Reload();
    void ShowMode(Mode mode);
    void ShowPage();  // fills the page shown
    void ShowMeasures();
    void ShowSessions();
    void ShowAnswers();
    void ShowMarks();
    void OnExclude(bool session);
    // Says text in the status line below.
    void Say(const wxString& text);
    // Alt and the label's underlined letter go to control, while it is shown, as on
    // Windows (GTK underlines the letter of a label, but takes the key to nothing).
    void AccessKeyOf(wxStaticText* label, wxWindow* control);

    WindowRequest m_request;
    host::HistoryModel m_model;  // what it shows, read from the history, and what is picked
    HistoryChart* m_chart = nullptr;
    wxNotebook* m_pages = nullptr;
    wxChoice* m_period = nullptr;
    wxListCtrl* m_measures = nullptr;
    wxStaticText* m_comparison = nullptr;
    wxListCtrl* m_sessions = nullptr;
    wxListCtrl* m_answers = nullptr;
    wxButton* m_excludeSession = nullptr;
    wxButton* m_excludeSeries = nullptr;
    wxStaticText* m_status = nullptr;
    bool m_listing = false;  // the lists are being filled
    std::vector<std::pair<int, wxWindow*>> m_accessKeys;  // a label's letter, upper case, and its control
};

}  // namespace history
