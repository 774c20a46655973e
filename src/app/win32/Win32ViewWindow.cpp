#include "app/win32/Win32ViewWindow.h"

#include "platform/win32/DwmDisplayTime.h"

namespace {

constexpr wchar_t kClassName[] = L"kbr_dorin_view";
constexpr UINT kRunTasks = WM_APP + 1;
// The window's timers: the view's own is 1.
constexpr UINT_PTR kViewTimer = 1;
constexpr UINT_PTR kPauseTimer = 2;
constexpr UINT_PTR kHoldLimit = 3;

UINT_PTR TimerId(host::ViewWindow::Timer which)
{
    switch (which) {
    case host::ViewWindow::Timer::Pause:
        return kPauseTimer;
    case host::ViewWindow::Timer::HoldLimit:
        return kHoldLimit;
    case host::ViewWindow::Timer::View:
        break;
    }
    return kViewTimer;
}

}  // namespace

Win32ViewWindow::Win32ViewWindow(HWND parent, CVeskDoc& doc, SteadyClock& clock, Sound& sound, VolumeNumber& volume,
                                 DialogHost& dialogs, history::Log* history, markers::Outlets* markers)
    : m_host(std::make_unique<host::ViewHost>(*this, clock, doc, sound, volume, dialogs, history, markers))
{
    static bool registered = false;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &win32::ObjectProcedure<Win32ViewWindow>;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClassName;
        ::RegisterClassExW(&wc);
        registered = true;
    }
    m_hwnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                               instance, this);
}

Win32ViewWindow::~Win32ViewWindow()
{
    m_host.reset();  // saves the records
    if (m_hwnd) {
        ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hwnd);
    }
}

// ---------------------------------------------------------------------------------

void Win32ViewWindow::StartTimer(Timer which, unsigned ms)
{
    // A window's timer repeats until killed: the host's one-shot timers stop at their
    // expiry (see Handle).
    ::SetTimer(m_hwnd, TimerId(which), ms, nullptr);
}

void Win32ViewWindow::StopTimer(Timer which)
{
    ::KillTimer(m_hwnd, TimerId(which));
}

void Win32ViewWindow::SetDpi(int dpi)
{
    m_dpi = dpi > 0 ? dpi : 96;
    m_host->Invalidate(true);
}

Rect Win32ViewWindow::PageArea() const
{
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    return {0, 0, ::MulDiv(client.right, 96, m_dpi) + 1, ::MulDiv(client.bottom, 96, m_dpi) + 1};
}

void Win32ViewWindow::Repaint(bool erase)
{
    ::InvalidateRect(m_hwnd, nullptr, erase);
}

void Win32ViewWindow::Repaint(const Rect& r, bool erase)
{
    // The screen's pixels that show any of the page's.
    const RECT rect{r.left * m_dpi / 96, r.top * m_dpi / 96, (r.right * m_dpi + 95) / 96, (r.bottom * m_dpi + 95) / 96};
    ::InvalidateRect(m_hwnd, &rect, erase);
}

void Win32ViewWindow::Post(std::function<void()> task)
{
    m_tasks.push_back(std::move(task));
    if (m_tasks.size() == 1)
        ::PostMessageW(m_hwnd, kRunTasks, 0, 0);
}

void Win32ViewWindow::TellScreenReaders(const std::string& name, const std::string& description)
{
    m_told->name = Wide(name);
    m_told->description = Wide(description);
    TellNameChanged(m_hwnd);
}

// ---------------------------------------------------------------------------------
// The square's moment.

// The square has just been drawn: handed on at once (not left in the thread's batch
// of drawing calls), then the moment is read. Without a composing desktop it is on
// the screen then, whatever holds this thread up later in the paint.
void Win32ViewWindow::BeforePaintTick()
{
    ::GdiFlush();
}

// Wine keeps a window's drawing until the thread next looks for input (after the
// paint, when the message loop finds nothing to do), so the moment read would come
// before the picture by the rest of the paint and more on a busy machine; a look at
// the keyboard's state hands it to the X server now. Elsewhere the look costs
// nothing. The moment stays the one read before: the picture is not shown earlier
// than that.
void Win32ViewWindow::AfterPaintTick()
{
    ::GetAsyncKeyState(VK_SPACE);
}

void Win32ViewWindow::AwaitDisplay(std::int64_t paintUs)
{
    const DwmDisplayReport report = DwmDisplayTime(paintUs);
    Clock::OnsetQuality quality;
    quality.refreshUs = report.refreshUs;
    m_host->Displayed(report.displayedUs, 1, report.method, std::move(quality));  // the performance counter's
}

int Win32ViewWindow::RefreshMicros()
{
    return DisplayModeRefreshMicros();
}

void Win32ViewWindow::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hwnd, &ps);
    {
        GdiCanvas canvas(dc, m_hwnd, m_objects, m_dpi);
        m_host->Paint(canvas);
    }
    ::EndPaint(m_hwnd, &ps);
    m_host->Painted();
}

// ---------------------------------------------------------------------------------
// Input.

void Win32ViewWindow::SampleTickCount()
{
    const DWORD tick = ::GetTickCount();
    m_tickOffset.Sample(SteadyClock::MonotonicMicros(), tick);
}

host::Press Win32ViewWindow::PressOf(unsigned what)
{
    // The message's time counts on the system's tick counter: read back on the
    // program's clock by where that counter stands on it (not by reading it now,
    // which may be stale: it would make the press as late as its handling).
    SampleTickCount();
    const std::uint32_t messageAt =
        static_cast<std::uint32_t>(m_tickOffset.ClockAt(static_cast<DWORD>(::GetMessageTime())) / 1000);
    constexpr std::uint32_t kMessageSteps = 40;
    const auto raw = m_rawInput.Take(what, messageAt - kMessageSteps);
    const auto rawMs = raw ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*raw / 1000)) : std::nullopt;
    const PressMoment press = ChoosePressMoment(rawMs, messageAt, m_rawInput.TickStep());
    // Raw input's stamp is the performance counter's, to the microsecond.
    const bool fine = raw && std::string_view(press.source) == "raw-input";
    return {press.at, fine ? raw : std::nullopt, press.source};
}

LRESULT Win32ViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every message is a look at where the tick count stands on the program's clock.
    SampleTickCount();
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_KEYDOWN:
        if (m_host->Paused()) {  // input is dropped during the records messages' pauses
            if (!(HIWORD(lParam) & KF_REPEAT))
                m_host->InputDuringPause();
            return 0;
        }
        m_host->Answer(PressOf(RawInputStamps::KeyOfMessage(lParam)), [this, wParam, lParam] {
            View().OnKeyDown(static_cast<unsigned>(wParam), LOWORD(lParam), HIWORD(lParam));
        });
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SetFocus(m_hwnd);
        if (m_host->Paused())
            m_host->InputDuringPause();
        else
            m_host->Answer(PressOf(RawInputStamps::kLeftButton), [this] { View().OnLButtonDown(); });
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        ::SetFocus(m_hwnd);
        if (m_host->Paused())
            m_host->InputDuringPause();
        else
            m_host->Answer(PressOf(RawInputStamps::kRightButton), [this] { View().OnRButtonDown(); });
        return 0;
    case WM_TIMER:
        switch (wParam) {
        case kPauseTimer:
            ::KillTimer(m_hwnd, kPauseTimer);
            m_host->TimerExpired(Timer::Pause);
            break;
        case kHoldLimit:
            ::KillTimer(m_hwnd, kHoldLimit);
            m_host->TimerExpired(Timer::HoldLimit);
            break;
        case kViewTimer:
            m_host->TimerExpired(Timer::View);
            break;
        default:
            break;
        }
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    case WM_GETOBJECT:
        if (const LRESULT answer = AnswerAccessibleObject(m_hwnd, wParam, lParam, m_told))
            return answer;
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    case kRunTasks: {
        const auto tasks = std::move(m_tasks);
        m_tasks.clear();
        for (const auto& task : tasks)
            task();
        return 0;
    }
    default:
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}
