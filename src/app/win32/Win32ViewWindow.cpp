#include "app/win32/Win32ViewWindow.h"

#include <dwmapi.h>

#include <algorithm>

#include "platform/PressMoment.h"
#include "platform/VBlank.h"

namespace {

constexpr wchar_t kClassName[] = L"kbr_dorin_view";
constexpr UINT kRunTasks = WM_APP + 1;
constexpr UINT_PTR kPauseTimer = 2;  // the view's own timer is 1

}  // namespace

Win32ViewWindow::Win32ViewWindow(HWND parent, CVeskDoc& doc, SteadyClock& clock, Sound& sound, VolumeNumber& volume,
                                 DialogHost& dialogs, history::Log* history)
    : m_clock(clock),
      m_view(std::make_unique<CVeskView>(doc, Platform{*this, *this, sound, volume, dialogs, history}))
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
    m_hwnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                               nullptr, instance, this);
}

Win32ViewWindow::~Win32ViewWindow()
{
    SaveRecordsOnce();
    if (m_hwnd) {
        ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hwnd);
    }
}

bool Win32ViewWindow::SaveRecordsOnce()
{
    if (!m_saved) {
        m_saved = true;
        m_view->OnDestroy();
    }
    return m_view->GetDocument().m_nNotices != 0;
}

void Win32ViewWindow::ShowNoticesThen(std::function<void()> then)
{
    if (m_paused || m_view->GetDocument().m_nNotices == 0) {
        then();
        return;
    }
    m_afterPauses = std::move(then);
    Invalidate(true);
}

void Win32ViewWindow::Answer(unsigned what, const std::function<void()>& deliver)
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
    m_inputSource = press.source;
    // Raw input's stamp is the performance counter's, to the microsecond.
    const bool fine = raw && std::string_view(press.source) == "raw-input";
    SteadyClock::EventScope at(m_clock, press.at, fine ? raw : std::nullopt);
    deliver();
}

const char* Win32ViewWindow::StampSource() const
{
    const char* source = m_clock.StampSource();
    return std::string_view(source) == "event" ? m_inputSource : source;
}

std::uint32_t Win32ViewWindow::GetTickCount()
{
    if (m_inPaint) {
        // The square has just been drawn: handed on at once (not left in the
        // thread's batch of drawing calls), then the moment is read. Without a
        // composing desktop it is on the screen then, whatever holds this thread up
        // later in the paint.
        ::GdiFlush();
        m_tickReadInPaint = true;
        m_paintUs = SteadyClock::MonotonicMicros();
        m_paintTick = static_cast<std::uint32_t>(m_paintUs / 1000);
        LARGE_INTEGER counter{};
        ::QueryPerformanceCounter(&counter);
        m_paintCounter = counter.QuadPart;
        const std::uint32_t tick = m_clock.GetTickCount();
        // Wine keeps a window's drawing until the thread next looks for input
        // (after the paint, when the message loop finds nothing to do), so the
        // moment read above would come before the picture by the rest of the paint
        // and more on a busy machine; a look at the keyboard's state hands it to the
        // X server now. Elsewhere the look costs nothing. The moment stays the one
        // read before: the picture is not shown earlier than that.
        ::GetAsyncKeyState(VK_SPACE);
        return tick;
    }
    return m_clock.GetTickCount();
}

void Win32ViewWindow::TellWhatIsShown()
{
    const auto news = m_screenText.TakeNews();
    if (!news)
        return;
    m_told->name = Wide(news->name);
    m_told->description = Wide(news->description);
    TellNameChanged(m_hwnd);
}

void Win32ViewWindow::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hwnd, &ps);
    // What is on the screen is kept as text too, for screen readers.
    m_screenText.BeginPaint();
    for (const Rect& erased : m_erased)
        m_screenText.Erase(erased);
    m_erased.clear();
    if (m_paused) {  // the picture of the pause stays; the view paints when they end
        GdiCanvas drawn(dc, m_hwnd, m_objects, m_dpi);
        ScreenTextCanvas canvas(drawn, m_screenText);
        ReplayCanvas::Draw(m_pausedPicture, canvas, m_pauses[m_pauseIndex].steps);
        ::EndPaint(m_hwnd, &ps);
        TellWhatIsShown();
        return;
    }
    m_inPaint = true;
    m_tickReadInPaint = false;
    {
        GdiCanvas drawn(dc, m_hwnd, m_objects, m_dpi);
        ScreenTextCanvas canvas(drawn, m_screenText);
        ReplayCanvas recorder(canvas);
        m_recorder = &recorder;
        m_view->OnDraw(recorder);
        m_recorder = nullptr;
        if (!m_pauses.empty()) {
            m_paused = true;
            m_pauseIndex = 0;
            m_pausedPicture = recorder.TakePicture();
        }
    }
    m_inPaint = false;
    ::EndPaint(m_hwnd, &ps);
    if (m_paused) {
        ::SetTimer(m_hwnd, kPauseTimer, m_pauses.front().ms, nullptr);  // the picture up to it is shown
        TellWhatIsShown();
        return;
    }
    struct Tell {  // once the square's time is taken
        Win32ViewWindow& window;
        ~Tell() { window.TellWhatIsShown(); }
    } tell{*this};
    if (m_timerDeferred) {
        m_timerDeferred = false;
        if (m_timerId != 0)
            m_view->OnTimer(m_timerId);
    }
    if (!m_tickReadInPaint)
        return;
    // With a composing desktop the square is on the screen from the first vertical
    // blank after it was drawn, when the desktop shows the frame it composed: the
    // desktop's own timing tells when that is, so that a thread held up after the
    // paint does not move it. Where it tells nothing, DwmFlush returns once the
    // frame is composed. Without composition the square was on the screen when the
    // tick was read.
    std::int32_t lag = 0;
    std::int64_t lagUs = 0;
    Clock::OnsetQuality quality;
    BOOL composing = FALSE;
    if (SUCCEEDED(::DwmIsCompositionEnabled(&composing)) && composing && SUCCEEDED(::DwmFlush())) {
        DWM_TIMING_INFO timing{};
        timing.cbSize = sizeof timing;
        LARGE_INTEGER frequency{};
        ::QueryPerformanceFrequency(&frequency);
        if (SUCCEEDED(::DwmGetCompositionTimingInfo(nullptr, &timing)) && timing.qpcRefreshPeriod > 0 &&
            timing.qpcVBlank > 0 && frequency.QuadPart > 0) {
            const std::int64_t shown = FirstVBlankAtOrAfter(static_cast<std::int64_t>(timing.qpcVBlank),
                                                            static_cast<std::int64_t>(timing.qpcRefreshPeriod),
                                                            m_paintCounter);
            lagUs = (shown - m_paintCounter) * 1'000'000 / frequency.QuadPart;
            quality.refreshUs = static_cast<int>(static_cast<std::int64_t>(timing.qpcRefreshPeriod) * 1'000'000 /
                                                 frequency.QuadPart);
            lag = static_cast<std::int32_t>((shown - m_paintCounter) * 1000 / frequency.QuadPart);
            m_displayMethod = "dwm-vblank";
        } else {
            lagUs = SteadyClock::MonotonicMicros() - m_paintUs;
            lag = static_cast<std::int32_t>(SteadyClock::MonotonicMillis() - m_paintTick);
            m_displayMethod = "dwm-flush";
        }
    } else {
        m_displayMethod = "gdi-flush";
    }
    m_clock.AddDisplayLag(static_cast<std::uint32_t>(std::clamp(lag, 0, 1000)));
    if (quality.refreshUs <= 0) {
        // The display mode's refresh rate, where the desktop's timing said none.
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        if (::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
            quality.refreshUs = static_cast<int>(1'000'000 / mode.dmDisplayFrequency);
    }
    m_clock.SetOnsetMicros(m_paintUs, lagUs, 1, std::move(quality));  // the performance counter's
}

void Win32ViewWindow::SampleTickCount()
{
    const DWORD tick = ::GetTickCount();
    m_tickOffset.Sample(SteadyClock::MonotonicMicros(), tick);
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
        if (m_paused) {  // input is dropped during the records messages' pauses
            if (!(HIWORD(lParam) & KF_REPEAT))
                InputDuringPause();
            return 0;
        }
        Answer(RawInputStamps::KeyOfMessage(lParam),
               [&] { m_view->OnKeyDown(static_cast<unsigned>(wParam), LOWORD(lParam), HIWORD(lParam)); });
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SetFocus(m_hwnd);
        if (m_paused) {
            InputDuringPause();
            return 0;
        }
        Answer(RawInputStamps::kLeftButton, [&] { m_view->OnLButtonDown(); });
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        ::SetFocus(m_hwnd);
        if (m_paused) {
            InputDuringPause();
            return 0;
        }
        Answer(RawInputStamps::kRightButton, [&] { m_view->OnRButtonDown(); });
        return 0;
    case WM_TIMER:
        if (wParam == kPauseTimer)
            EndPause();
        else if (m_paused)
            m_timerDeferred = true;  // delivered after the repaint that ends the pauses
        else
            m_view->OnTimer(static_cast<unsigned>(wParam));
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

// Setting the timer again, or killing it, drops an expiry that waits for the end of
// a pause: it belongs to the timer as it was.
unsigned Win32ViewWindow::SetTimer(unsigned id, unsigned intervalMs)
{
    m_timerDeferred = false;
    m_timerId = id;
    return static_cast<unsigned>(::SetTimer(m_hwnd, id, intervalMs, nullptr));
}

void Win32ViewWindow::KillTimer(unsigned id)
{
    if (id == m_timerId) {
        m_timerDeferred = false;
        m_timerId = 0;
    }
    ::KillTimer(m_hwnd, id);
}

void Win32ViewWindow::SetDpi(int dpi)
{
    m_dpi = dpi > 0 ? dpi : 96;
    Invalidate(true);
}

void Win32ViewWindow::Invalidate(bool erase)
{
    if (erase) {
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        m_erased.push_back({0, 0, ::MulDiv(client.right, 96, m_dpi) + 1, ::MulDiv(client.bottom, 96, m_dpi) + 1});
    }
    ::InvalidateRect(m_hwnd, nullptr, erase);
}

void Win32ViewWindow::InvalidateRect(const Rect& r, bool erase)
{
    if (erase)
        m_erased.push_back(r);
    // The screen's pixels that show any of the page's.
    const RECT rect{r.left * m_dpi / 96, r.top * m_dpi / 96, (r.right * m_dpi + 95) / 96, (r.bottom * m_dpi + 95) / 96};
    ::InvalidateRect(m_hwnd, &rect, erase);
}

void Win32ViewWindow::PostTask(std::function<void()> task)
{
    m_tasks.push_back(std::move(task));
    if (m_tasks.size() == 1)
        ::PostMessageW(m_hwnd, kRunTasks, 0, 0);
}

void Win32ViewWindow::Sleep(std::uint32_t ms)
{
    if (!m_inPaint) {
        ::Sleep(ms);
        return;
    }
    m_pauses.push_back({m_recorder->Steps(), ms});
    m_recorder->Hold();
}

void Win32ViewWindow::SleepUntilInput(std::uint32_t ms)
{
    if (!m_inPaint) {
        ::Sleep(ms);
        return;
    }
    m_pauses.push_back({m_recorder->Steps(), ms, true});
    m_recorder->Hold();
}

void Win32ViewWindow::InputDuringPause()
{
    if (m_pauseIndex < m_pauses.size() && m_pauses[m_pauseIndex].inputEnds)
        EndPause();
}

void Win32ViewWindow::EndPause()
{
    ::KillTimer(m_hwnd, kPauseTimer);
    if (++m_pauseIndex < m_pauses.size()) {
        ::SetTimer(m_hwnd, kPauseTimer, m_pauses[m_pauseIndex].ms, nullptr);
        Invalidate(true);
        return;
    }
    m_paused = false;
    m_pauses.clear();
    m_pausedPicture.clear();
    if (m_afterPauses) {
        const auto then = std::move(m_afterPauses);
        m_afterPauses = nullptr;
        then();
        return;
    }
    Invalidate(true);
}
