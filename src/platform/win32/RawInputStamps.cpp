#include "platform/win32/RawInputStamps.h"

#include <algorithm>
#include <vector>

#include "platform/posix/SteadyClock.h"

namespace {

constexpr std::size_t kKept = 64;
constexpr wchar_t kClassName[] = L"kbr_dorin_raw_input";

}  // namespace

RawInputStamps::RawInputStamps()
{
    m_ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread(&RawInputStamps::Run, this);
    ::WaitForSingleObject(m_ready, 5000);
}

RawInputStamps::~RawInputStamps()
{
    if (m_hwnd)
        ::PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
    if (m_thread.joinable())
        m_thread.join();
    ::CloseHandle(m_ready);
}

void RawInputStamps::Run()
{
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &win32::ObjectProcedure<RawInputStamps>;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);
    m_hwnd = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    if (m_hwnd) {
        // Keyboard and mouse, also while another window of the program has the focus.
        RAWINPUTDEVICE devices[2] = {{0x01, 0x06, RIDEV_INPUTSINK, m_hwnd}, {0x01, 0x02, RIDEV_INPUTSINK, m_hwnd}};
        m_running = ::RegisterRawInputDevices(devices, 2, sizeof devices[0]) != FALSE;
    }
    ::SetEvent(m_ready);
    if (!m_hwnd)
        return;
    MeasureTickStep();
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
}

void RawInputStamps::MeasureTickStep()
{
    // Under Wine a message's time is the X server's stamp of the event, and the
    // tick count counts single milliseconds, though its changes seen here may be
    // coarser on a busy machine (it is brought up to date as Wine gets to run).
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll"); ntdll && ::GetProcAddress(ntdll, "wine_get_version")) {
        m_tickStep = 1;
        return;
    }
    // A change of the count seen between two reads a millisecond apart at most is
    // one step; a change seen across a longer gap (the thread was held up) may be
    // several. The smallest of a few, looked for during one second at most.
    const std::uint32_t start = SteadyClock::MonotonicMillis();
    DWORD last = ::GetTickCount();
    std::uint32_t lastAt = start;
    DWORD step = 0;
    for (int changes = 0; changes < 4;) {
        const DWORD count = ::GetTickCount();
        const std::uint32_t at = SteadyClock::MonotonicMillis();
        if (at - start > 1000)
            break;
        if (count != last && at - lastAt <= 1) {
            step = step == 0 ? count - last : std::min<DWORD>(step, count - last);
            ++changes;
        }
        last = count;
        lastAt = at;
    }
    if (step > 0 && step < 100)
        m_tickStep = step;
}

LRESULT RawInputStamps::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INPUT) {
        OnInput(reinterpret_cast<HRAWINPUT>(lParam));
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
    if (message == WM_CLOSE) {
        ::DestroyWindow(m_hwnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

void RawInputStamps::OnInput(HRAWINPUT input)
{
    const std::int64_t at = SteadyClock::MonotonicMicros();  // first: the press's moment
    RAWINPUT raw{};
    UINT size = sizeof raw;
    if (::GetRawInputData(input, RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1))
        return;
    unsigned what = 0;
    if (raw.header.dwType == RIM_TYPEKEYBOARD && !(raw.data.keyboard.Flags & RI_KEY_BREAK))
        what = KeyOfRawInput(raw.data.keyboard);
    else if (raw.header.dwType == RIM_TYPEMOUSE && (raw.data.mouse.usButtonFlags & RI_MOUSE_LEFT_BUTTON_DOWN))
        what = kLeftButton;
    else if (raw.header.dwType == RIM_TYPEMOUSE && (raw.data.mouse.usButtonFlags & RI_MOUSE_RIGHT_BUTTON_DOWN))
        what = kRightButton;
    if (what == 0)
        return;
    const std::lock_guard<std::mutex> hold(m_lock);
    m_presses.push_front({what, at});
    if (m_presses.size() > kKept)
        m_presses.pop_back();
}

unsigned RawInputStamps::KeyOfRawInput(const RAWKEYBOARD& keyboard)
{
    return 0x1000u | (keyboard.MakeCode & 0xFFu) | ((keyboard.Flags & RI_KEY_E0) ? 0x100u : 0u);
}

unsigned RawInputStamps::KeyOfMessage(LPARAM lParam)
{
    const auto bits = static_cast<std::uint32_t>(lParam);
    return 0x1000u | ((bits >> 16) & 0xFFu) | ((bits & (1u << 24)) ? 0x100u : 0u);
}

std::optional<std::int64_t> RawInputStamps::Take(unsigned what, std::uint32_t notBeforeMs)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    for (auto press = m_presses.begin(); press != m_presses.end(); ++press) {
        if (static_cast<std::int32_t>(static_cast<std::uint32_t>(press->atUs / 1000) - notBeforeMs) < 0)
            break;  // older ones follow
        if (press->what == what) {
            const std::int64_t at = press->atUs;
            m_presses.erase(press);
            return at;
        }
    }
    return std::nullopt;
}
