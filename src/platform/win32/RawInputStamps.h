// When keys and mouse buttons went down, on the program's own clock, from raw input
// read on a thread of its own at high priority: a window message carries only the
// system tick count, which moves in steps of 10 to 16 ms, and a busy window thread
// would take the press's moment for when it got round to it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/win32/WindowObject.h"

class RawInputStamps {
public:
    // What pressed: a key by its scan code (KeyOf...), or one of these for the buttons.
    static constexpr unsigned kLeftButton = 0x10001, kRightButton = 0x10002;

    // A key as raw input and as its window message name it: by the scan code and
    // its E0 prefix, the key itself. Their virtual-key codes may differ (the number
    // pad's keys with Num Lock on: raw input names the key's own code, VK_CLEAR for
    // the 5, the message the digit it types, VK_NUMPAD5).
    static unsigned KeyOfRawInput(const RAWKEYBOARD& keyboard);
    static unsigned KeyOfMessage(LPARAM lParam);

    RawInputStamps();
    ~RawInputStamps();
    RawInputStamps(const RawInputStamps&) = delete;
    RawInputStamps& operator=(const RawInputStamps&) = delete;

    // False where the system gives no raw input (then every answer is timed by
    // its message).
    bool Running() const { return m_running; }

    // How far apart the values of the system's tick count (GetTickCount, which
    // stamps window messages) are: 15 or 16 ms on most machines, 1 under Wine.
    // Measured when the thread starts; 16 until then.
    std::uint32_t TickStep() const { return m_tickStep.load(); }

    // The moment (microseconds of the monotonic clock, read from the performance
    // counter) of the latest press of what that came no earlier than notBeforeMs
    // (its milliseconds), taken so that it is not used twice.
    std::optional<std::int64_t> Take(unsigned what, std::uint32_t notBeforeMs);

private:
    void Run();
    friend LRESULT CALLBACK win32::ObjectProcedure<RawInputStamps>(HWND, UINT, WPARAM, LPARAM);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInput(HRAWINPUT input);
    void MeasureTickStep();

    struct Press {
        unsigned what;
        std::int64_t atUs;
    };
    std::mutex m_lock;
    std::deque<Press> m_presses;  // the latest first, a few dozen at most
    std::thread m_thread;
    HWND m_hwnd = nullptr;
    bool m_running = false;
    std::atomic<std::uint32_t> m_tickStep{16};
    HANDLE m_ready = nullptr;
};
