#include "app/wx/HistoryDlg.h"

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textdlg.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/graphics.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "history/exports/Exports.h"
#include "history/measures/MeasuresTable.h"
#include "platform/wx/Accessible.h"
#include "platform/wx/WorkArea.h"
#include "resources/Version.h"
#include "text/Format.h"
#include "text/Label.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace history {

namespace {

wxString Text(const WindowRequest& request, const LangText& text)
{
    return wxString::FromUTF8(ChooseText(request.language, text));
}

chart::Rgb Rgb(const wxColour& c)
{
    return {c.Red(), c.Green(), c.Blue()};
}

bool DarkTheme()
{
    return wxSystemSettings::GetAppearance().IsDark();
}

// Measures texts in the chart's fonts, as drawn by gc.
chart::Measure MeasureWith(wxGraphicsContext& gc, const wxFont& font, const wxFont& bold)
{
    return [&gc, font, bold](const std::string& text, bool strong) {
        double w = 0, h = 0;
        gc.SetFont(strong ? bold : font, *wxBLACK);
        gc.GetTextExtent(wxString::FromUTF8(text), &w, &h);
        return chart::Extent{w, h};
    };
}

// The work area (the screen less the desktop's panels) of the screen window is on.
#ifdef __WXGTK__
// A window just shown, brought within area (a wxRect) when it is larger, and kept
// from growing past it afterwards (the file chooser may take the size it remembers
// after it is shown).
void FitIntoArea(GtkWidget* widget, gpointer data)
{
    const wxRect& area = *static_cast<wxRect*>(data);
    constexpr int kMargin = 64;  // room for the frame and its shadow
    GdkGeometry largest{};
    largest.max_width = area.width - kMargin;
    largest.max_height = area.height - kMargin;
    gtk_window_set_geometry_hints(GTK_WINDOW(widget), nullptr, &largest, GDK_HINT_MAX_SIZE);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    if (width <= area.width - kMargin && height <= area.height - kMargin)
        return;
    width = std::min(width, area.width - kMargin);
    height = std::min(height, area.height - kMargin);
    gtk_window_resize(GTK_WINDOW(widget), width, height);
    gtk_window_move(GTK_WINDOW(widget), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}
#endif

// A list of rows whose texts are asked for as they are shown: a long history lists
// as fast as a short one. A screen reader finds it by its name, with the row the
// keyboard is on (each cell after its column's heading), and every row of a short
// list in its description: the toolkit's list draws its rows itself and tells
// nothing of them.
class RowsList : public wxListCtrl {
public:
    RowsList(wxWindow* parent, int id, const WindowRequest& request, const LangText& name, const LangText* columns,
             int count)
        : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_name(Text(request, name).utf8_string())
    {
        if (!m_name.empty() && m_name.back() == ':')
            m_name.pop_back();
        for (int c = 0; c < count; ++c) {
            AppendColumn(Text(request, columns[c]), c == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT);
            m_headings.push_back(Text(request, columns[c]).utf8_string());
        }
        Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& event) {
            TellOnceDone();
            event.Skip();
        });
        Tell(-1);
#ifdef __WXGTK__
        // A list with more rows than it has room for shows a scrollbar that stays, not
        // one that appears only under the pointer: nothing below its edge goes unseen.
        auto plain = [](wxWindow* w) {
            if (GtkWidget* widget = w->GetHandle(); widget && GTK_IS_SCROLLED_WINDOW(widget))
                gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
        };
        plain(this);
        for (wxWindow* child : GetChildren())
            plain(child);
#endif
    }
    // The width a column needs for its heading whole: the headings are drawn in the
    // theme's heading font, which may be bolder and wider than the rows'.
    int HeadingWidth(const wxString& heading) const { return GetTextExtent(heading).x * 6 / 5 + 24; }
    // The height that shows rows whole, with the headings.
    int HeightFor(int rows)
    {
        SetItemCount(1);
        wxRect first;
        const int row = GetItemRect(0, first) && first.height > 0 ? first.height : GetCharHeight() * 3 / 2;
        SetItemCount(0);
        return (rows + 1) * row + row / 2 + 8;
    }
    // Lists count rows, whose cells text gives.
    void Show(long count, std::function<std::string(long row, long column)> text)
    {
        m_text = std::move(text);
        SetItemCount(count);
        Refresh();
        TellOnceDone();
    }
    long Picked() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    // Each column at least as wide as its heading, and as chars[c] characters.
    void FitColumns(std::initializer_list<int> chars)
    {
        int c = 0;
        for (int least : chars) {
            wxListItem header;
            header.SetMask(wxLIST_MASK_TEXT);
            GetColumn(c, header);
            SetColumnWidth(c, std::max(HeadingWidth(header.GetText()), GetCharWidth() * least));
            ++c;
        }
    }

private:
    wxString OnGetItemText(long item, long column) const override
    {
        return m_text ? wxString::FromUTF8(m_text(item, column)) : wxString();
    }
    // "Heading cell, heading cell, ..." of a row.
    std::string Spoken(long row) const
    {
        std::string said;
        for (std::size_t c = 0; c < m_headings.size(); ++c) {
            const std::string cell = m_text(row, static_cast<long>(c));
            if (!cell.empty())
                said += (said.empty() ? "" : ", ") + m_headings[c] + " " + cell;
        }
        return said;
    }
    // Told once the window is done with its lists: while it fills them anew, the
    // rows a list counts may not be the rows its cells are read from yet.
    void TellOnceDone()
    {
        if (m_tellPending)
            return;
        m_tellPending = true;
        CallAfter([this] {
            m_tellPending = false;
            Tell(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
        });
    }
    void Tell(long row)
    {
        const long count = GetItemCount();
        const bool listed = m_text && row >= 0 && row < count;
        std::string description = m_name;
        if (m_text && count <= kRowsDescribed)
            for (long r = 0; r < count; ++r)
                description += "\n" + Spoken(r);
        const std::string name = listed ? m_name + ": " + Spoken(row) : m_name;
        // The list and the window within it that takes the keyboard.
        TellScreenReaders(*this, name, description);
        for (wxWindow* inner : GetChildren())
            if (inner->AcceptsFocus())
                TellScreenReaders(*inner, name, description);
    }
    static constexpr long kRowsDescribed = 50;
    bool m_tellPending = false;
    std::string m_name;
    std::vector<std::string> m_headings;
    std::function<std::string(long, long)> m_text;
};

}  // namespace

// ---------------------------------------------------------------------------------

HistoryChart::HistoryChart(wxWindow* parent, const WindowRequest& request)
    : wxWindow(parent, CHistoryDlg::kIdChart, wxDefaultPosition, wxSize(640, 420),
               wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      m_request(request)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HistoryChart::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &HistoryChart::OnKeyDown, this);
    Bind(wxEVT_MOTION, &HistoryChart::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &HistoryChart::OnMouse, this);
    // The focus is drawn round the chart.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) { Refresh(); event.Skip(); });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) { Refresh(); event.Skip(); });
}

void HistoryChart::ShowMode(const ModeSummary* summary, Mode mode)
{
    m_summary = summary;
    m_mode = mode;
    m_selected = -1;
    Refresh();
    Described();
}

wxSize HistoryChart::MinimumSize()
{
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create());  // one that only measures
    if (!gc)
        return wxSize(360, 300);
    const wxFont font = GetFont();
    const chart::Picture picture = chart::Compose(m_summary, m_mode, m_request, m_folder.utf8_string(), 400, 400,
                                                  MeasureWith(*gc, font, font.Bold()));
    return wxSize(static_cast<int>(std::ceil(picture.minimum.w)), static_cast<int>(std::ceil(picture.minimum.h)));
}

wxColour HistoryChart::LineColour() const
{
    const chart::Rgb c = chart::InkColour(chart::Ink::Line, {}, {}, DarkTheme());
    return wxColour(c.r, c.g, c.b);
}

void HistoryChart::Select(int series)
{
    if (!m_summary || m_summary->averages.empty())
        return;
    series = std::clamp(series, 0, static_cast<int>(m_summary->averages.size()) - 1);
    if (series == m_selected)
        return;
    m_selected = series;
    Refresh();
    Described();
}

void HistoryChart::Described()
{
    m_description = chart::Describe(m_summary, m_mode, m_request, m_selected);
    // Spoken: the series picked, else the mode; the rest is in the description.
    TellScreenReaders(*this, m_description.substr(0, m_description.find(". ") + 1), m_description);
    if (m_onDescribed)
        m_onDescribed(m_description);
}

void HistoryChart::OnKeyDown(wxKeyEvent& event)
{
    const int count = m_summary ? static_cast<int>(m_summary->averages.size()) : 0;
    const auto pick = [&](chart::PickKey key) { Select(chart::PickedBy(key, m_selected, count)); };
    switch (event.GetKeyCode()) {
    case WXK_LEFT: pick(chart::PickKey::Left); break;
    case WXK_RIGHT: pick(chart::PickKey::Right); break;
    case WXK_PAGEUP: pick(chart::PickKey::PageUp); break;
    case WXK_PAGEDOWN: pick(chart::PickKey::PageDown); break;
    case WXK_HOME: pick(chart::PickKey::Home); break;
    case WXK_END: pick(chart::PickKey::End); break;
    case WXK_TAB: Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward); break;
    default: event.Skip();
    }
}

void HistoryChart::OnMouse(wxMouseEvent& event)
{
    const chart::Box& box = m_picture.averagesBox;
    constexpr double kReach = 8;  // a dot on the chart's edge is picked from just outside it too
    if (event.GetY() >= box.y - kReach && event.GetY() <= box.y + box.h + kReach && !m_picture.averagePoints.empty())
        Select(chart::NearestSeries(m_picture, event.GetX()));
    if (event.LeftDown())
        SetFocus();
    event.Skip();
}

void HistoryChart::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour fore = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const bool dark = DarkTheme();
    auto colour = [&](chart::Ink ink) {
        const chart::Rgb c = chart::InkColour(ink, Rgb(back), Rgb(fore), dark);
        return wxColour(c.r, c.g, c.b);
    };
    dc.SetBackground(wxBrush(back));
    dc.Clear();

    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    const wxSize size = GetClientSize();
    const wxFont font = GetFont(), bold = font.Bold();
    m_picture = chart::Compose(m_summary, m_mode, m_request, m_folder.utf8_string(), size.x, size.y,
                               MeasureWith(*gc, font, bold), m_selected);
    const chart::Picture& p = m_picture;

    for (const auto& s : p.segments) {
        gc->SetPen(wxPen(colour(s.ink), static_cast<int>(std::lround(s.width)),
                         s.dashed ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID));
        gc->StrokeLine(s.a.x, s.a.y, s.b.x, s.b.y);
    }
    for (const auto& l : p.lines) {
        wxGraphicsPath path = gc->CreatePath();
        for (std::size_t i = 0; i < l.points.size(); ++i)
            i == 0 ? path.MoveToPoint(l.points[i].x, l.points[i].y) : path.AddLineToPoint(l.points[i].x, l.points[i].y);
        wxGraphicsPenInfo pen(colour(l.ink));
        pen.Width(l.width);
        gc->SetPen(gc->CreatePen(pen));
        gc->StrokePath(path);
    }
    gc->SetPen(*wxTRANSPARENT_PEN);
    for (const auto& b : p.bars) {
        gc->SetBrush(wxBrush(colour(b.ink)));
        gc->DrawRectangle(b.x, b.y, b.w, b.h);
    }
    for (const auto& d : p.dots) {
        if (d.ring) {
            gc->SetBrush(*wxTRANSPARENT_BRUSH);
            gc->SetPen(wxPen(colour(d.ink), 2));
        } else {
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(colour(d.ink)));
        }
        gc->DrawEllipse(d.at.x - d.radius, d.at.y - d.radius, 2 * d.radius, 2 * d.radius);
    }
    for (const auto& l : p.labels) {
        gc->SetFont(l.bold ? bold : font, colour(l.ink));
        gc->DrawText(wxString::FromUTF8(l.text), l.x, l.y);
    }
    m_points.clear();
    for (const auto& at : p.averagePoints)
        m_points.emplace_back(at.x, at.y);
    m_recordY = p.recordY;
    if (HasFocus()) {
        gc->SetBrush(*wxTRANSPARENT_BRUSH);
        gc->SetPen(wxPen(colour(chart::Ink::Focus), 1, wxPENSTYLE_DOT));
        gc->DrawRectangle(1, 1, size.x - 3, size.y - 3);
    }
}

// ---------------------------------------------------------------------------------

CHistoryDlg::CHistoryDlg(wxWindow* parent, const WindowRequest& request, const std::string& databasePath)
    : wxDialog(parent, wxID_ANY, Text(request, text::kTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_request(request),
      m_model(request, databasePath)
{
    window::HistoryPages& read = m_model.Pages();
    m_model.Read();
    const bool readable = read.Readable();
    const Mode firstMode = m_model.ModeShown();
    // The modes first: they come first in the order of the Tab key, and have it when
    // the window opens.
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    for (const Mode m : kModes) {
        auto* button = new wxRadioButton(this, ModeButtonId(m), Text(request, text::kModeButton[IndexOf(m)]), wxDefaultPosition,
                                         wxDefaultSize, m == kModes.front() ? wxRB_GROUP : 0);
        button->SetValue(m == firstMode);
        button->Enable(readable);  // a history that cannot be read has no modes to switch
        button->Bind(wxEVT_RADIOBUTTON, [this, m](wxCommandEvent&) { ShowMode(m); });
        modes->Add(button, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 16);
    }
    // Whom it shows, where the history holds a study's participants.
    if (const auto& choices = m_model.ParticipantChoices(); !choices.empty()) {
        auto* whom = new wxChoice(this, kIdParticipant);
        for (const std::string& choice : choices)
            whom->Append(wxString::FromUTF8(choice));
        whom->SetSelection(m_model.ParticipantChosen());
        whom->Enable(readable);
        whom->Bind(wxEVT_CHOICE, [this, whom](wxCommandEvent&) {
            m_model.ChooseParticipant(whom->GetSelection());
            ShowMode(m_model.ModeShown());
        });
        modes->AddSpacer(8);
        auto* whomLabel = new wxStaticText(this, kIdParticipantLabel, Text(request, text::kParticipantLabel));
        AccessKeyOf(whomLabel, whom);
        modes->Add(whomLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        modes->Add(whom, 0, wxALIGN_CENTER_VERTICAL);
    }

    m_pages = new wxNotebook(this, kIdPages);
    m_chart = new HistoryChart(m_pages, request);
    m_chart->SetFolder(wxString::FromUTF8(read.Folder()));
    m_chart->ShowMode(read.ModeOf(firstMode), firstMode);
    m_pages->AddPage(m_chart, Text(request, text::kChartsPage));

    // The measures of a period, against the period before it.
    auto* measuresPage = new wxPanel(m_pages);
    m_period = new wxChoice(measuresPage, kIdPeriod);
    for (const LangText& period : measures::text::kPeriod)
        m_period->Append(Text(request, period));
    m_period->SetSelection(0);
    m_period->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowMeasures(); });
    static const LangText kMeasureColumns[] = {measures::text::kMeasureColumn, measures::text::kNowColumn,
                                               measures::text::kBeforeColumn};
    m_measures = new RowsList(measuresPage, kIdMeasures, request, text::kMeasuresPage, kMeasureColumns, 3);
    // Room for the longest list of the three modes' measures (the PVT's two forms
    // together scroll).
    std::size_t longest = 0;
    for (const Mode mode : {Mode::A, Mode::B, Mode::C}) {
        measures::Measures none;
        none.mode = mode;
        longest = std::max(longest, measures::MakeTable(none, nullptr, request.language).rows.size());
    }
    m_measures->SetMinSize(wxSize(-1, static_cast<RowsList*>(m_measures)->HeightFor(static_cast<int>(longest))));
    m_comparison = new wxStaticText(measuresPage, kIdComparison, wxString());
    // Room for its sentences (the comparison, what the figures are of), wrapped, so
    // that they never take the list's.
    m_comparison->SetMinSize(wxSize(-1, m_comparison->GetCharHeight() * 5));
    auto* periodRow = new wxBoxSizer(wxHORIZONTAL);
    auto* periodLabel = new wxStaticText(measuresPage, wxID_ANY, Text(request, text::kPeriodLabel));
    AccessKeyOf(periodLabel, m_period);
    periodRow->Add(periodLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    periodRow->Add(m_period, 0);
    auto* measuresSizer = new wxBoxSizer(wxVERTICAL);
    measuresSizer->Add(periodRow, 0, wxALL, 8);
    measuresSizer->Add(m_comparison, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 8);
    measuresSizer->Add(m_measures, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 8);
    measuresPage->SetSizer(measuresSizer);
    m_pages->AddPage(measuresPage, Text(request, text::kMeasuresPage));

    // The sessions, a session's answers, and their marks.
    auto* sessionsPage = new wxPanel(m_pages);
    m_sessions = new RowsList(sessionsPage, kIdSessions, request, text::kSessionsPage, sessions::text::kSessionColumns, 7);
    m_answers = new RowsList(sessionsPage, kIdAnswers, request, text::kSessionAnswers, sessions::text::kAnswerColumns, 7);
    auto sessionPicked = [this](wxListEvent&) {
        if (m_listing)
            return;
        m_model.PickSession(static_cast<int>(static_cast<RowsList*>(m_sessions)->Picked()));
        ShowAnswers();
    };
    m_sessions->Bind(wxEVT_LIST_ITEM_SELECTED, sessionPicked);
    m_sessions->Bind(wxEVT_LIST_ITEM_DESELECTED, sessionPicked);
    auto seriesPicked = [this](wxListEvent&) {
        if (m_listing)
            return;
        m_model.PickAnswer(static_cast<int>(static_cast<RowsList*>(m_answers)->Picked()));
        ShowMarks();
    };
    m_answers->Bind(wxEVT_LIST_ITEM_SELECTED, seriesPicked);
    m_answers->Bind(wxEVT_LIST_ITEM_DESELECTED, seriesPicked);
    m_excludeSession = new wxButton(sessionsPage, kIdExcludeSession, Text(request, text::kExcludeSession));
    m_excludeSeries = new wxButton(sessionsPage, kIdExcludeSeries, Text(request, text::kExcludeSeries));
    m_excludeSession->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExclude(true); });
    m_excludeSeries->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExclude(false); });
    auto* marks = new wxBoxSizer(wxHORIZONTAL);
    marks->Add(m_excludeSession, 0, wxRIGHT, 6);
    marks->Add(m_excludeSeries, 0);
    auto* sessionsSizer = new wxBoxSizer(wxVERTICAL);
    sessionsSizer->Add(m_sessions, 3, wxALL | wxEXPAND, 8);
    sessionsSizer->Add(new wxStaticText(sessionsPage, wxID_ANY, Text(request, text::kSessionAnswers)), 0,
                       wxLEFT | wxRIGHT, 8);
    sessionsSizer->Add(m_answers, 2, wxALL | wxEXPAND, 8);
    sessionsSizer->Add(marks, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sessionsPage->SetSizer(sessionsSizer);
    m_pages->AddPage(sessionsPage, Text(request, text::kSessionsPage));
    measuresPage->Enable(readable);
    sessionsPage->Enable(readable);

    m_status = new wxStaticText(this, kIdStatus, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    auto* exportButton = new wxButton(this, kIdExport, Text(request, text::kExportButton));
    exportButton->Bind(wxEVT_BUTTON, &CHistoryDlg::OnExport, this);
    exportButton->Enable(readable);
    auto* bidsButton = new wxButton(this, kIdBids, Text(request, text::kBidsButton));
    bidsButton->Bind(wxEVT_BUTTON, &CHistoryDlg::OnExportBids, this);
    bidsButton->Enable(readable);
    auto* close = new wxButton(this, wxID_CANCEL, Text(request, text::kCloseButton));
    SetEscapeId(wxID_CANCEL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_status, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    buttons->Add(exportButton, 0, wxRIGHT, 6);
    buttons->Add(bidsButton, 0, wxRIGHT, 6);
    buttons->Add(close, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(modes, 0, wxALL, 10);
    top->Add(m_pages, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // The measures and the sessions are read when their page is shown.
    // Ctrl+Tab and Ctrl+Shift+Tab switch the pages from anywhere in the window, as
    // Ctrl+PageDown and Ctrl+PageUp do (which the toolkit's choice of whom would
    // otherwise take as a pick of its last or first line).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (event.ControlDown() && !event.AltDown() && (key == WXK_TAB || key == WXK_PAGEDOWN || key == WXK_PAGEUP)) {
            m_pages->AdvanceSelection(key == WXK_TAB ? !event.ShiftDown() : key == WXK_PAGEDOWN);
            return;
        }
        if (event.GetModifiers() == wxMOD_ALT)
            for (const auto& [letter, control] : m_accessKeys)
                if (key == letter && control->IsShownOnScreen() && control->IsEnabled()) {
                    control->SetFocus();
                    return;
                }
        event.Skip();
    });
    m_pages->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        ShowPage();
    });
    // Laid out from its texts as measured at the desktop's text size, and never
    // larger than the screen's work area: on a small screen the chart gives up room
    // down to the size its texts need.
    // Its first size grows with the desktop's text size (640 by 500 at the usual one: room for
    // the lines about how the times were taken, below the charts).
    const double textScale = std::max(1.0, m_chart->GetCharHeight() / 16.0);
    const wxSize least = m_chart->MinimumSize();
    m_chart->SetMinSize(wxSize(std::max(static_cast<int>(640 * textScale), least.x),
                               std::max(static_cast<int>(500 * textScale), least.y)));
    SetSizerAndFit(top);
    const wxRect area = WorkAreaOf(parent ? parent : this);
    if (GetSize().x > area.width || GetSize().y > area.height) {
        const wxSize around = GetSize() - m_chart->GetMinSize();
        m_chart->SetMinSize(least);
        wxSize size = GetSize(), smallest = least + around;
        size.DecTo(area.GetSize());
        smallest.DecTo(area.GetSize());
        SetMinSize(smallest);
        SetSize(size);
    }
    CentreOnParent();
    wxRect placed = GetRect();
    placed.SetLeft(std::clamp(placed.GetLeft(), area.GetLeft(), std::max(area.GetLeft(), area.GetRight() - placed.width + 1)));
    placed.SetTop(std::clamp(placed.GetTop(), area.GetTop(), std::max(area.GetTop(), area.GetBottom() - placed.height + 1)));
    Move(placed.GetPosition());
    // The keyboard starts on the mode shown (the notebook would give it to its page).
    if (readable)
        FindWindow(ModeButtonId(firstMode))->SetFocus();
}

void CHistoryDlg::AccessKeyOf(wxStaticText* label, wxWindow* control)
{
    const wxString text = label->GetLabel();
    const size_t at = text.find('&');
    if (at != wxString::npos && at + 1 < text.size() && text[at + 1] < 0x80)
        m_accessKeys.emplace_back(static_cast<int>(wxToupper(text[at + 1])), control);
}

void CHistoryDlg::Say(const wxString& text)
{
    m_status->SetLabel(text);
}

void CHistoryDlg::ShowMode(Mode mode)
{
    m_model.SetMode(mode);
    m_chart->ShowMode(m_model.Pages().ModeOf(mode), mode);
    ShowPage();
}

void CHistoryDlg::ShowPage()
{
    if (!m_model.Pages().Readable())
        return;
    if (m_pages->GetSelection() == kMeasuresPage)
        ShowMeasures();
    else if (m_pages->GetSelection() == kSessionsPage)
        ShowSessions();
}

void CHistoryDlg::ShowMeasuresOf(int period)
{
    m_period->SetSelection(period);
    if (m_pages->GetSelection() != kMeasuresPage)
        m_pages->SetSelection(kMeasuresPage);  // shows them
    else
        ShowMeasures();
}

void CHistoryDlg::Reload()
{
    const int selected = m_chart->Selected();
    ShowMode(m_model.ModeShown());
    if (selected >= 0)
        m_chart->Select(selected);
}

void CHistoryDlg::ShowMeasures()
{
    const measures::Table table = m_model.Pages().Measures(m_model.ModeShown(), m_period->GetSelection());
    auto rows = std::make_shared<std::vector<measures::TableRow>>(table.rows);
    static_cast<RowsList*>(m_measures)->Show(static_cast<long>(rows->size()), [rows](long row, long column) {
        const measures::TableRow& r = (*rows)[static_cast<std::size_t>(row)];
        return column == 0 ? r.name : column == 1 ? r.value : r.before;
    });
    // Each column as wide as its widest text.
    for (int c = 0; c < 3; ++c) {
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        m_measures->GetColumn(c, header);
        int widest = static_cast<RowsList*>(m_measures)->HeadingWidth(header.GetText());
        for (const measures::TableRow& r : *rows)
            widest = std::max(widest, m_measures->GetTextExtent(wxString::FromUTF8(c == 0 ? r.name : c == 1 ? r.value : r.before)).x + 24);
        m_measures->SetColumnWidth(c, std::max(widest, m_measures->GetCharWidth() * 14));
    }
    m_comparison->SetLabel(wxString::FromUTF8(measures::Caption(table)));
    m_comparison->Wrap(std::max(200, m_pages->GetClientSize().x - 24));
    m_comparison->GetParent()->Layout();
}

void CHistoryDlg::ShowSessions()
{
    auto* list = static_cast<RowsList*>(m_sessions);
    const long shown = list->Picked();
    // The lists are changed here, not by the user: their events wait until done.
    m_listing = true;
    m_model.ListSessions();
    const auto& rows = m_model.Sessions();
    list->Show(static_cast<long>(rows.size()), [this](long row, long column) {
        return sessions::Cells(m_model.Sessions()[static_cast<std::size_t>(row)], m_request.language)[static_cast<std::size_t>(column)];
    });
    list->FitColumns({18, 6, 6, 8, 6, 7, 10});
    if (shown >= 0)
        list->SetItemState(shown, 0, wxLIST_STATE_SELECTED);
    if (const long again = m_model.PickedSession(); again >= 0) {
        list->SetItemState(again, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        list->EnsureVisible(again);
    }
    m_listing = false;
    ShowAnswers();
}

void CHistoryDlg::ShowAnswers()
{
    auto* list = static_cast<RowsList*>(m_answers);
    const long shown = list->Picked();
    const bool listing = m_listing;
    m_listing = true;
    if (shown >= 0)
        list->SetItemState(shown, 0, wxLIST_STATE_SELECTED);
    list->Show(static_cast<long>(m_model.Answers().size()), [this](long row, long column) {
        return sessions::AnswerCells(m_model.Answers()[static_cast<std::size_t>(row)], m_request.language)[static_cast<std::size_t>(column)];
    });
    list->FitColumns({9, 8, 16, 7, 9, 6, 10});
    if (const long again = m_model.PickedAnswer(); again >= 0)
        list->SetItemState(again, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_listing = listing;
    ShowMarks();
}

void CHistoryDlg::ShowMarks()
{
    const host::HistoryModel::Mark session = m_model.SessionMark(), series = m_model.SeriesMark();
    m_excludeSession->Enable(session.offered);
    m_excludeSession->SetLabel(Text(m_request, *session.label));
    m_excludeSeries->Enable(series.offered);
    m_excludeSeries->SetLabel(Text(m_request, *series.label));
}

void CHistoryDlg::OnExclude(bool session)
{
    const std::optional<std::string> failed = m_model.ToggleMark(session);
    if (!failed)
        return;
    Say(wxString::FromUTF8(*failed));
    if (failed->empty())
        Reload();
}

bool CHistoryDlg::ExportTo(const std::string& path)
{
    const auto said = m_model.Pages().ExportCsvTo(path);
    Say(wxString::FromUTF8(said.sentence));
    return said.done;
}

bool CHistoryDlg::ExportBidsTo(const std::string& folder)
{
    const auto said = m_model.Pages().ExportBidsTo(folder, KBR_VERSION);
    Say(wxString::FromUTF8(said.sentence));
    return said.done;
}

void CHistoryDlg::OnExportBids(wxCommandEvent&)
{
    // The participant's label is asked once and kept with the history.
    if (m_model.Pages().AsksParticipant()) {
        wxString label = "01";
        for (;;) {
            wxTextEntryDialog ask(this, Text(m_request, text::kParticipantAsk), Text(m_request, text::kParticipantTitle),
                                  label);
            if (ask.ShowModal() != wxID_OK)
                return;
            label = ask.GetValue().Strip(wxString::both);
            if (IsLabel(label.utf8_string()))
                break;
        }
        m_model.Pages().KeepParticipant(label.utf8_string());
    }
    wxDirDialog ask(this, Text(m_request, text::kBidsFolder), wxString(), wxDD_DEFAULT_STYLE);
    if (ask.ShowModal() != wxID_OK)
        return;
    // A folder with files in it gets the dataset in a new folder of its own.
    std::filesystem::path folder = ask.GetPath().utf8_string();
    std::error_code code;
    if (std::filesystem::is_directory(folder, code) && !std::filesystem::is_empty(folder, code))
        folder /= "kbr_dorin-bids";
    ExportBidsTo(folder.string());
}

void CHistoryDlg::OnExport(wxCommandEvent&)
{
    // The toolkit's own overwrite question would be in the desktop's language, not
    // the program's: the program asks it itself.
    wxFileDialog ask(this, Text(m_request, text::kExport), wxString(), "kbr_dorin-history.csv",
                     "CSV (*.csv)|*.csv", wxFD_SAVE);
    // The toolkit gives the dialog a size of its own when it shows it, which may be
    // larger than a small screen: it is brought within the work area then.
    const wxRect area = WorkAreaOf(this);
#ifdef __WXGTK__
    g_signal_connect_data(ask.GetHandle(), "map", G_CALLBACK(FitIntoArea), new wxRect(area),
                          [](gpointer data, GClosure*) { delete static_cast<wxRect*>(data); }, GConnectFlags(0));
#endif
    while (ask.ShowModal() == wxID_OK) {
        const wxString path = ask.GetPath();
        if (wxFileExists(path)) {
            wxMessageDialog replace(this, wxString::Format(Text(m_request, text::kReplace), path),
                                    Text(m_request, text::kTitle), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
            replace.SetYesNoLabels(Text(m_request, text::kReplaceYes), Text(m_request, text::kReplaceNo));
            if (replace.ShowModal() != wxID_YES)
                continue;  // back to the choice of file
        }
        ExportTo(path.utf8_string());
        break;
    }
}

}  // namespace history
