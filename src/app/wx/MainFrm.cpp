#include "app/wx/MainFrm.h"

#include <string>
#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>

#include "app/wx/AboutProgramDlg.h"
#include "app/wx/CloseRequests.h"
#include "app/wx/CommandMap.h"
#include "app/wx/ValidationDlg.h"
#include "app/wx/HistoryDlg.h"
#include "history/sqlite/SqliteHistory.h"
#include "platform/wx/Accessible.h"
#include "platform/wx/WorkArea.h"
#include "resources/Pictures.h"
#include "view/commands/CommandTable.h"

namespace {

constexpr const char* kToolBarPane = "toolbar";

const wxSize kButtonSize(24, 15);

// The window is 560 by 340 where it has no borders: that client area holds the menu,
// the toolbar and a view large enough for every page. Borders and title bars, drawn
// by the window manager or by the window itself, come on top of it.
const wxSize kClientSize(560, 340);

}  // namespace

CMainFrame::CMainFrame(CVeskDoc& doc, SteadyClock& clock, Sound& sound, VolumeNumber& volume,
                       history::Log* history, markers::Outlets* markers)
    : wxFrame(nullptr, wxID_ANY, kTitle, wxPoint(100, 100), kClientSize, wxDEFAULT_FRAME_STYLE)
{
    wxIconBundle icons;
    for (int size : {16, 32, 48, 64})
        icons.AddIcon(ProgramIcon(size).GetIcon(wxSize(size, size)));
    SetIcons(icons);

    m_aui.SetManagedWindow(this);
    m_view = new WxViewWindow(this, doc, clock, sound, volume, *this, history, markers);
    BuildMenu();
    BuildToolBar();
    m_aui.AddPane(m_view, wxAuiPaneInfo().Name("view").CenterPane());
    m_aui.Update();

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    // The borders are known only once the window is on the screen: wx keeps the
    // whole window's size then, which leaves the inside short by the borders.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            KeepInsideSize();
    });
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, WxIdOf(cmd::kAppExit));
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, WxIdOf(cmd::kViewToolbar));
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, kWxFirstCommandId, kWxLastCommandId);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, WxIdOf(cmd::kViewToolbar));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, kWxFirstCommandId, kWxLastCommandId);
}

CMainFrame::~CMainFrame()
{
    m_aui.UnInit();
}

void CMainFrame::KeepInsideSize()
{
    // The window's inside as the toolkit sizes it, and what it takes around that.
#ifdef __WXGTK__
    int insideX = 0, insideY = 0;
    gtk_window_get_size(GTK_WINDOW(m_widget), &insideX, &insideY);  // menu bar included
    const wxSize insideNow(insideX, insideY);
#else
    const wxSize insideNow = GetClientSize() + wxSize(0, GetMenuBar() ? GetMenuBar()->GetSize().y : 0);
#endif
    wxSize inside = kClientSize;
    // A screen too small for the window (a large desktop scale on a small screen):
    // the window takes what the work area holds and the page is drawn smaller, to
    // the scale that fits it, the bars around it as they are.
    const wxRect area = WorkAreaOf(this);
    const wxSize room = area.GetSize() - (GetSize() - insideNow);
    const wxSize bars = insideNow - m_view->GetSize();
    if ((room.x < inside.x || room.y < inside.y) && m_view->GetSize().x > 0 && m_view->GetSize().y > 0) {
        inside.DecTo(room);
        const wxSize page = kClientSize - bars, shown = inside - bars;
        const double scale = std::min(static_cast<double>(shown.x) / page.x, static_cast<double>(shown.y) / page.y);
        if (scale > 0.2) {
            m_view->SetPageScale(scale);
            wxRect placed(GetPosition(), inside + (GetSize() - insideNow));
            placed.x = std::clamp(placed.x, area.x, std::max(area.x, area.GetRight() + 1 - placed.width));
            placed.y = std::clamp(placed.y, area.y, std::max(area.y, area.GetBottom() + 1 - placed.height));
            Move(placed.GetPosition());
        } else {
            inside = kClientSize;  // too small to be of use: the window as it is
        }
    }
#ifdef __WXGTK__
    // GTK sizes a window by its inside, whoever draws the borders.
    gtk_window_resize(GTK_WINDOW(m_widget), inside.x, inside.y);
#else
    // wx counts the menu bar out of the client area.
    SetClientSize(inside - wxSize(0, GetMenuBar() ? GetMenuBar()->GetSize().y : 0));
#endif
}

// Under a window manager wx holds the first show back until it knows the frame's
// borders, and meanwhile gives the unshown window an allocation of 2 by 1 pixels so
// that realizing it lays nothing out. GTK then lays the window out once at that size
// when it is finally shown: the menu bar, squeezed below its one item, makes GTK
// print a critical warning, and the window appears where the manager puts it
// instead of where it was asked to be. Giving it its real size before the show
// lays it out at that size and keeps its place.
bool CMainFrame::Show(bool show)
{
#ifdef __WXGTK__
    if (show && !IsShown() && m_widget && !gtk_widget_get_realized(m_widget)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(m_widget, &allocation);
        if (allocation.width <= 1 && allocation.height <= 1) {
            allocation.x = 0;
            allocation.y = 0;
            GetSize(&allocation.width, &allocation.height);
            gtk_widget_set_allocation(m_widget, &allocation);
        }
    }
#endif
    return wxFrame::Show(show);
}

void CMainFrame::BuildMenu()
{
    // The table's entries in order: each submenu holds those one level deeper
    // that follow it.
    auto* bar = new wxMenuBar;
    std::vector<std::pair<wxMenu*, const cmd::MenuEntry*>> open;  // the submenus being filled
    const auto close = [&](int level) {
        while (static_cast<int>(open.size()) > level) {
            auto [menu, entry] = open.back();
            open.pop_back();
            if (open.empty())
                bar->Append(menu, entry->text);
            else
                open.back().first->AppendSubMenu(menu, entry->text);
        }
    };
    for (const cmd::MenuEntry& entry : cmd::kMenu) {
        close(entry.level);
        if (entry.kind == cmd::Kind::Submenu)
            open.emplace_back(new wxMenu, &entry);
        else if (entry.kind == cmd::Kind::CheckItem)
            open.back().first->AppendCheckItem(WxIdOf(entry.command), entry.text);
        else
            open.back().first->Append(WxIdOf(entry.command), entry.text);
    }
    close(0);
    SetMenuBar(bar);
}

void CMainFrame::BuildToolBar()
{
    auto* toolBar = m_toolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    toolBar->SetToolBitmapSize(kButtonSize);
    bool first = true;
    std::string buttons;  // for screen readers: the toolbar draws its buttons itself
    for (const auto& group : cmd::kToolbar) {
        if (!first)
            toolBar->AddSeparator();
        first = false;
        for (const cmd::Tool& tool : group) {
            if (tool.command == 0)
                continue;
            toolBar->AddTool(WxIdOf(tool.command), wxString(),
                             wxBitmapBundle::FromSVG(SvgNamed(tool.picture), kButtonSize), tool.tooltip);
            buttons += (buttons.empty() ? "" : " ") + std::string(tool.tooltip);
        }
    }
    toolBar->Realize();
    TellScreenReaders(*toolBar, "Toolbar", buttons);
    m_aui.AddPane(toolBar, wxAuiPaneInfo()
                               .Name(kToolBarPane)
                               .ToolbarPane()
                               .Top()
                               .Gripper(true)
                               .Dockable(true)
                               .Floatable(true)
                               .LeftDockable(true)
                               .RightDockable(true)
                               .BottomDockable(true));
}

bool CMainFrame::ToolBarShown()
{
    return m_aui.GetPane(kToolBarPane).IsShown();
}

// ---------------------------------------------------------------------------------
// Commands: the view runs its own; the frame keeps the toolbar and Exit.

void CMainFrame::OnCommand(wxCommandEvent& event)
{
    const int command = CommandOf(event.GetId());
    if (m_view->View().OnCommand(command))
        return;
    switch (command) {
    case cmd::kViewToolbar:
        m_aui.GetPane(kToolBarPane).Show(!ToolBarShown());
        m_aui.Update();
        break;
    case cmd::kAppExit:
        Close(true);
        break;
    default:
        break;
    }
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const int command = CommandOf(event.GetId());
    if (command == cmd::kViewToolbar) {
        event.Check(ToolBarShown());
        return;
    }
    event.Enable(m_view->View().IsCommandEnabled(command));
    if (const auto checked = m_view->View().IsCommandChecked(command))
        event.Check(*checked);
}

// ---------------------------------------------------------------------------------
// Closing

// The records are saved while the window is still there, so that a save that
// fails can be told in it before it goes.
void CMainFrame::OnClose(wxCloseEvent&)
{
    if (m_closing) {  // asked again while the notice shows: no more waiting
        Destroy();
        return;
    }
    if (m_view->SaveRecordsOnce()) {
        m_closing = true;
        m_view->ShowNoticesThen([this] { Destroy(); });
        return;
    }
    Destroy();
}

void CMainFrame::RequestClose()
{
    if (m_dialog) {
        // The dialog lives on the stack of its own loop: the window must not
        // destroy it under that loop. It may be ending already (closed a moment
        // ago, its loop not yet returned).
        m_closeAfterDialog = true;
        if (m_dialog->IsModal())
            m_dialog->EndModal(wxID_CANCEL);
        return;
    }
    if (wxMenuBar* bar = GetMenuBar())
        CloseOpenMenus(*bar);
    Close(true);
}

// ---------------------------------------------------------------------------------
// Dialogs

void CMainFrame::ShowModal(wxDialog& dialog)
{
    m_dialog = &dialog;
    dialog.ShowModal();
    m_dialog = nullptr;
    if (m_closeAfterDialog)
        CallAfter(&CMainFrame::RequestClose);  // once this dialog and its loop are gone
}

void CMainFrame::ShowAboutDialog()
{
    CAboutProgramDlg dlg(this);
    ShowModal(dlg);
}

void CMainFrame::ShowValidationDialog(ValidationLogic& form)
{
    CValidationDlg dlg(this, form, m_view->Host());
    ShowModal(dlg);
}

void CMainFrame::ShowHistoryWindow(const history::WindowRequest& request)
{
    history::CHistoryDlg dlg(this, request, history::kDatabaseName);
    ShowModal(dlg);
}
