/*
 * Opens the program's main window in a temporary working directory and lets a test act on it and
 * observe it from the same thread. Since no other loop runs meanwhile, events are handled only
 * while Pump runs, and WaitFor calls it before each look at its condition. SetUp attaches the
 * probe that records paints, which the text checks read, while colours come from the screen
 * itself. TearDown undoes this in reverse order.
 */
#include "GuiHarness.h"

#include <cstdlib>
#include <thread>

#include <wx/evtloop.h>
#include <wx/menu.h>

#include "ScreenPixel.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
// From gdk/gdkx.h, which brings Xlib's names in.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);
#endif

void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

// The condition is tested before the deadline, so it gets at least one look even with a time-out
// of 0.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        Pump();
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

wxColour PixelAt(wxWindow& w, int x, int y)
{
    const wxPoint at = w.ClientToScreen(wxPoint(x, y));
    const std::int32_t pixel = ReadScreenPixel(at.x, at.y);
    // A negative value means no pixel was read; the null colour then keeps a comparison with a
    // real colour from matching.
    if (pixel < 0)
        return wxNullColour;
    return wxColour((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// ---------------------------------------------------------------------------------

void GuiTest::SetUp()
{
    home = std::filesystem::current_path();
    // mkdtemp replaces the X's in place, so it needs this writable string.
    std::string name = (std::filesystem::temp_directory_path() / "kbr_gui_XXXXXX").string();
    dir = ::mkdtemp(name.data());
    std::filesystem::current_path(dir);
    BeforeOpen();

    frame = static_cast<CVeskApp*>(wxTheApp)->CreateMainWindow();
    // Attached before Show, so that the first paint is counted too.
    frame->ViewWindow().SetPaintProbe(&probe);
    frame->Show();
    frame->Raise();
#ifdef __WXGTK__
    // The keyboard to the new window, wherever the pointer is and whatever an
    // earlier test left the keyboard to (a window manager that ran and ended).
    Pump();
    // An X window id exists only under GDK's X11 backend, hence the check of the type name.
    if (GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
        window && std::string(G_OBJECT_TYPE_NAME(window)) == "GdkX11Window")
        GiveKeysTo(gdk_x11_window_get_xid(window));
#endif
    frame->ViewWindow().SetFocus();
    ASSERT_TRUE(WaitFor([&] { return probe.paints >= 2 && !probe.texts.empty(); })) << "no index page";
    // Input goes to the view only once it has the focus.
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == &frame->ViewWindow(); }));
}

void GuiTest::TearDown()
{
    if (frame) {
        // The probe is a member of the test and must not be called once that is gone.
        frame->ViewWindow().SetPaintProbe(nullptr);
        frame->Destroy();
        // Destroy only schedules the deletion of a top-level window; the idle processing in Pump
        // carries it out.
        WaitFor([] { return wxTopLevelWindows.empty(); });
    }
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}

bool GuiTest::Shows(const std::string& text) const
{
    for (const auto& t : probe.texts)
        if (t.text == text)
            return true;
    return false;
}

bool GuiTest::ShowsAt(const std::string& text, int x, int y) const
{
    for (const auto& t : probe.texts)
        if (t.text == text && t.x == x && t.y == y)
            return true;
    return false;
}

void GuiTest::Type(int keyCode, int modifiers)
{
    sim.Char(keyCode, modifiers);
}

void GuiTest::ClickTool(int command)
{
    wxAuiToolBar& bar = frame->ToolBar();
    const wxRect rect = bar.GetToolRect(WxIdOf(command));
    // Aims at the tool's centre: a tool at (10, 4) sized 24x24 is clicked at (22, 16) of the bar.
    sim.MouseMove(bar.ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
    Pump();
    sim.MouseClick();
}

bool GuiTest::MenuEnabled(int command)
{
    frame->GetMenuBar()->UpdateMenus();
    return frame->GetMenuBar()->IsEnabled(WxIdOf(command));
}

bool GuiTest::ToolEnabled(int command)
{
    Pump();  // the toolbar brings its tools up to date when the program is idle
    return frame->ToolBar().GetToolEnabled(WxIdOf(command));
}

bool GuiTest::WaitForSquare(const wxColour& colour)
{
    return WaitFor([&] { return Doc().m_bTiming && PixelAt(frame->ViewWindow(), 75, 75) == colour; }, 8000);
}

void GuiTest::WaitUntilSquareShownFor(std::uint32_t ms)
{
    WaitFor([&] { return frame->ViewWindow().LastTiming().displayed != 0; });
    const std::uint32_t shown = frame->ViewWindow().LastTiming().displayed;
    // Returns quietly at WaitFor's default 8000 ms, so ms has to stay below that.
    WaitFor([&] { return SteadyClock::MonotonicMillis() - shown >= ms; });
}
