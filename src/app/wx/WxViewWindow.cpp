#include "app/wx/WxViewWindow.h"


#include <algorithm>
#include <cmath>

#include <climits>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "platform/wx/Accessible.h"
#include "platform/wx/HeldKeys.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif


// ---------------------------------------------------------------------------------
// Keys: the view knows the virtual-key codes of the program's first platform.

unsigned VirtualKeyOf(int code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return static_cast<unsigned>(code);
    if (code >= WXK_F1 && code <= WXK_F24)
        return 0x70u + static_cast<unsigned>(code - WXK_F1);
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        return 0x60u + static_cast<unsigned>(code - WXK_NUMPAD0);
    switch (code) {
    case WXK_BACK: return 0x08;
    case WXK_TAB: case WXK_NUMPAD_TAB: return 0x09;
    case WXK_RETURN: case WXK_NUMPAD_ENTER: return 0x0D;
    case WXK_SHIFT: return 0x10;
    case WXK_CONTROL: return 0x11;
    case WXK_PAUSE: return 0x13;
    case WXK_CAPITAL: return 0x14;
    case WXK_ESCAPE: return 0x1B;
    case WXK_SPACE: case WXK_NUMPAD_SPACE: return 0x20;
    case WXK_PAGEUP: return 0x21;
    case WXK_PAGEDOWN: return 0x22;
    case WXK_END: return 0x23;
    case WXK_HOME: return 0x24;
    case WXK_LEFT: return 0x25;
    case WXK_UP: return 0x26;
    case WXK_RIGHT: return 0x27;
    case WXK_DOWN: return 0x28;
    case WXK_INSERT: return 0x2D;
    case WXK_DELETE: return 0x2E;
    // The keypad without Num Lock: its digits still answer as digits.
    case WXK_NUMPAD_INSERT: return 0x60;
    case WXK_NUMPAD_END: return 0x61;
    case WXK_NUMPAD_DOWN: return 0x62;
    case WXK_NUMPAD_PAGEDOWN: return 0x63;
    case WXK_NUMPAD_LEFT: return 0x64;
    case WXK_NUMPAD_BEGIN: return 0x65;
    case WXK_NUMPAD_RIGHT: return 0x66;
    case WXK_NUMPAD_HOME: return 0x67;
    case WXK_NUMPAD_UP: return 0x68;
    case WXK_NUMPAD_PAGEUP: return 0x69;
    case WXK_NUMPAD_MULTIPLY: case WXK_MULTIPLY: return 0x6A;
    case WXK_NUMPAD_ADD: case WXK_ADD: return 0x6B;
    case WXK_NUMPAD_SEPARATOR: case WXK_SEPARATOR: return 0x6C;
    case WXK_NUMPAD_SUBTRACT: case WXK_SUBTRACT: return 0x6D;
    case WXK_NUMPAD_DECIMAL: case WXK_NUMPAD_DELETE: case WXK_DECIMAL: return 0x6E;
    case WXK_NUMPAD_DIVIDE: case WXK_DIVIDE: return 0x6F;
    case WXK_NUMLOCK: return 0x90;
    case WXK_SCROLL: return 0x91;
    case WXK_WINDOWS_LEFT: return 0x5B;
    case WXK_WINDOWS_RIGHT: return 0x5C;
    case WXK_WINDOWS_MENU: return 0x5D;
    case WXK_PRINT: case WXK_SNAPSHOT: return 0x2C;
    case WXK_NUMPAD_EQUAL: return 0x92;
    case WXK_HELP: return 0x2F;
    case WXK_CLEAR: return 0x0C;
    case '<': case '>': return 0xE2;  // the key left of Z on ISO keyboards
    case ';': return 0xBA;
    case '=': return 0xBB;
    case ',': return 0xBC;
    case '-': return 0xBD;
    case '.': return 0xBE;
    case '/': return 0xBF;
    case '`': return 0xC0;
    case '[': return 0xDB;
    case '\\': return 0xDC;
    case ']': return 0xDD;
    case '\'': return 0xDE;
    default: return 0;
    }
}

// The letter a key stands for in the first Latin group of the keyboard layout
// ('A'..'Z'), or 0: a letter key keeps its Latin code whatever layout is active
// (a Russian user's A key is still A), as on the program's first platform.
unsigned LatinLetterOf(const wxKeyEvent& event)
{
#ifdef __WXGTK__
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    GdkKeymapKey* keys = nullptr;
    guint* keyvals = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keycode(keymap, event.GetRawKeyFlags(), &keys, &keyvals, &count))
        return 0;
    unsigned letter = 0;
    int group = INT_MAX;
    for (gint i = 0; i < count; ++i) {
        const guint lower = gdk_keyval_to_lower(keyvals[i]);
        if (keys[i].level == 0 && lower >= GDK_KEY_a && lower <= GDK_KEY_z && keys[i].group < group) {
            group = keys[i].group;
            letter = 'A' + (lower - GDK_KEY_a);
        }
    }
    g_free(keys);
    g_free(keyvals);
    return letter;
#else
    (void)event;
    return 0;
#endif
}

// A key by its place on the keyboard, for a layout with no Latin group at all (a
// Russian layout alone): the letter or sign the key carries on a US keyboard, as
// the program's first platform names those keys whatever the layout. Key codes are
// the X server's and the Wayland compositor's alike (the kernel's, plus 8).
unsigned KeyByPlaceOf(const wxKeyEvent& event)
{
#ifdef __WXGTK__
    static constexpr struct {
        unsigned first, last;
        const char* names;  // one a key, from first on
    } kRows[] = {
        {24, 35, "QWERTYUIOP\xDB\xDD"},  // [ and ]
        {38, 49, "ASDFGHJKL\xBA\xDE\xC0"},  // ; ' `
        {51, 61, "\xDCZXCVBNM\xBC\xBE\xBF"},  // \ , . /
    };
    const unsigned code = event.GetRawKeyFlags();
    for (const auto& row : kRows)
        if (code >= row.first && code <= row.last)
            return static_cast<unsigned char>(row.names[code - row.first]);
#else
    (void)event;
#endif
    return 0;
}

// Keys that wx names after others on GTK: the Super (Windows) keys come as Alt,
// the context-menu key as the menu of old keyboards.
unsigned SystemKeyOf(const wxKeyEvent& event)
{
#ifdef __WXGTK__
    switch (event.GetRawKeyCode()) {
    case GDK_KEY_Super_L: return 0x5B;
    case GDK_KEY_Super_R: return 0x5C;
    case GDK_KEY_Menu: return 0x5D;
    default: return 0;
    }
#else
    (void)event;
    return 0;
#endif
}

// ---------------------------------------------------------------------------------

WxViewWindow::WxViewWindow(wxWindow* parent, CVeskDoc& doc, SteadyClock& clock, Sound& sound, VolumeNumber& volume,
                           DialogHost& dialogs, history::Log* history, markers::Outlets* markers)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_clock(clock), m_viewTimer(this), m_pauseTimer(this), m_holdLimit(this)
{
    m_inputTimestamps = InputTimestamps::ForTheDisplay();
    m_displayTime = std::make_unique<DisplayTime>(
        *this, [this](std::int64_t us, int resolutionUs, const char* method, const Clock::OnsetQuality& quality) {
            m_host->Displayed(us, resolutionUs, method, quality);
        });
    m_host = std::make_unique<host::ViewHost>(*this, clock, doc, sound, volume, dialogs, history, markers);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    Bind(wxEVT_PAINT, &WxViewWindow::OnPaint, this);
    heldkeys::Watch();
    Bind(wxEVT_KEY_DOWN, &WxViewWindow::OnKeyDown, this);
    Bind(wxEVT_LEFT_DOWN, &WxViewWindow::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &WxViewWindow::OnRightDown, this);
    // The second press of a quick double click comes as a double click only.
    Bind(wxEVT_LEFT_DCLICK, &WxViewWindow::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DCLICK, &WxViewWindow::OnRightDown, this);
    for (const Timer which : {Timer::View, Timer::Pause, Timer::HoldLimit})
        Bind(
            wxEVT_TIMER, [this, which](wxTimerEvent&) { m_host->TimerExpired(which); }, TimerOf(which).GetId());
}

WxViewWindow::~WxViewWindow()
{
    m_displayTime.reset();
    m_holdLimit.Stop();
    m_viewTimer.Stop();
    m_pauseTimer.Stop();
    m_host.reset();  // saves the records
}

wxTimer& WxViewWindow::TimerOf(Timer which)
{
    switch (which) {
    case Timer::Pause:
        return m_pauseTimer;
    case Timer::HoldLimit:
        return m_holdLimit;
    case Timer::View:
        break;
    }
    return m_viewTimer;
}

void WxViewWindow::StartTimer(Timer which, unsigned ms)
{
    if (which == Timer::View)
        m_viewTimer.Start(static_cast<int>(std::max(1u, ms)));  // repeats until stopped
    else
        TimerOf(which).StartOnce(static_cast<int>(ms));
}

void WxViewWindow::StopTimer(Timer which)
{
    TimerOf(which).Stop();
}

void WxViewWindow::SetPageScale(double scale)
{
    m_pageScale = std::clamp(scale, 0.1, 1.0);
    Refresh();
}

Rect WxViewWindow::PageArea() const
{
    const wxSize client = GetClientSize();
    return {0, 0, static_cast<int>(std::lround(client.x / m_pageScale)),
            static_cast<int>(std::lround(client.y / m_pageScale))};
}

void WxViewWindow::Repaint(const Rect& rect, bool erase)
{
    if (m_pageScale != 1.0) {  // the window's pixels that show any of the page's
        const int left = static_cast<int>(std::floor(rect.left * m_pageScale));
        const int top = static_cast<int>(std::floor(rect.top * m_pageScale));
        RefreshRect(wxRect(left, top, static_cast<int>(std::ceil(rect.right * m_pageScale)) - left + 1,
                           static_cast<int>(std::ceil(rect.bottom * m_pageScale)) - top + 1),
                    erase);
        return;
    }
    RefreshRect(wxRect(rect.left, rect.top, rect.Width(), rect.Height()), erase);
}

// A repaint asked for during a paint follows it at once, as on the window system
// the view was written for; GTK would hold it for the next frame, up to 17 ms later
// (the first page waits on this).
void WxViewWindow::PaintAgainSoon()
{
    CallAfter([this] { Update(); });
}

void WxViewWindow::Post(std::function<void()> task)
{
    // Pending events are handled when the main loop is idle: after the paint's
    // frame has gone to the display server.
    CallAfter(std::move(task));
}

void WxViewWindow::TellScreenReaders(const std::string& name, const std::string& description)
{
    ::TellScreenReaders(*this, name, description);
}

void WxViewWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_pageScale != 1.0)
        dc.SetUserScale(m_pageScale, m_pageScale);
    const Rect page = PageArea();
    WxCanvas drawn(dc, wxSize(page.right, page.bottom), m_fonts, m_probe);
    const bool viewPainted = m_host->Paint(drawn);
    m_host->Painted();
    if (m_probe && viewPainted)
        m_probe->PaintEnds();
}

// The display server says when it had the picture (see DisplayTime).
void WxViewWindow::AwaitDisplay(std::int64_t)
{
    m_displayTime->AfterPaint();
}

int WxViewWindow::RefreshMicros()
{
#ifdef __WXGTK__
    GtkWidget* widget = GetHandle();
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(gdk_window_get_display(window), window) : nullptr;
    const int milliHertz = monitor ? gdk_monitor_get_refresh_rate(monitor) : 0;
    return milliHertz > 0 ? static_cast<int>(1'000'000'000LL / milliHertz) : 0;
#else
    return 0;
#endif
}

host::Press WxViewWindow::PressOf(long stamp) const
{
    // The compositor's finer stamp of the same event, looked up now, while it is
    // among the latest.
    const auto tick = static_cast<std::uint32_t>(stamp);
    return {tick, m_inputTimestamps ? m_inputTimestamps->MicrosOf(tick) : std::nullopt};
}

void WxViewWindow::OnKeyDown(wxKeyEvent& event)
{
    if (m_host->Paused()) {
        if (!heldkeys::Repeats(event))
            m_host->InputDuringPause();
        return;
    }
    // Alt combinations and F10 belong to the menu, as system keys do.
    unsigned vk = SystemKeyOf(event);
    if (vk == 0 && (event.AltDown() || event.GetKeyCode() == WXK_ALT || event.GetKeyCode() == WXK_F10)) {
        event.Skip();
        return;
    }
    // Every key is a key to the view: letters by their place, the others by name,
    // and a key with no name of its own by a code of no meaning.
    if (vk == 0)
        vk = LatinLetterOf(event);
    if (vk == 0)
        vk = VirtualKeyOf(event.GetKeyCode());
    if (vk == 0)
        vk = KeyByPlaceOf(event);
    if (vk == 0)
        vk = kUnnamedKey;
    const unsigned flags = heldkeys::Repeats(event) ? vk::kKeyWasDown : 0;
    m_host->Answer(PressOf(event.GetTimestamp()), [this, vk, flags] { View().OnKeyDown(vk, 1, flags); });
}

void WxViewWindow::OnLeftDown(wxMouseEvent& event)
{
    if (!m_host->Paused())
        m_host->Answer(PressOf(event.GetTimestamp()), [this] { View().OnLButtonDown(); });
    else
        m_host->InputDuringPause();
    event.Skip();  // the default handling gives the window the focus
}

void WxViewWindow::OnRightDown(wxMouseEvent& event)
{
    if (!m_host->Paused())
        m_host->Answer(PressOf(event.GetTimestamp()), [this] { View().OnRButtonDown(); });
    else
        m_host->InputDuringPause();
    event.Skip();
}
