// A simulated window for the view's host: the machine's clock with its time set by
// the test, the host's three timers, a message queue that serves a pending repaint
// before a timer's expiry and posted tasks after the paints, a screen of recorded
// paints, and a display that says when each awaited picture was shown only when the
// test tells it to (early, late or never). Nothing ever sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/ViewHost.h"
#include "platform/posix/SteadyClock.h"
#include "support/RecordingCanvas.h"

// The program's clock, on a monotonic clock that moves only when the test says.
class ManualClock : public SteadyClock {
public:
    std::int64_t MicrosNow() override { return us; }
    void Sleep(std::uint32_t ms) override { us += std::int64_t{ms} * 1000; }

    std::int64_t us = SteadyClock::MonotonicMicros();
};

class SimViewWindow : public host::ViewWindow {
public:
    explicit SimViewWindow(ManualClock& clock) : m_clock(clock) { }
    void Attach(host::ViewHost& host) { m_host = &host; }

    // --- host::ViewWindow -------------------------------------------------------------
    void StartTimer(Timer which, unsigned ms) override;
    void StopTimer(Timer which) override { m_timers[Index(which)].reset(); }
    void Repaint(bool erase) override;
    void Repaint(const Rect&, bool erase) override { Repaint(erase); }  // the screen keeps whole paints
    Rect PageArea() const override { return client; }
    void PaintAgainSoon() override { }  // pending paints come first anyway
    void Post(std::function<void()> task) override { m_tasks.push_back(std::move(task)); }
    void TellScreenReaders(const std::string& name, const std::string&) override { told.push_back(name); }
    void AwaitDisplay(std::int64_t paintUs) override { awaited.push_back(paintUs); }
    int RefreshMicros() override { return 16'667; }

    // --- the message loop ---------------------------------------------------------------
    // Serves pending repaints and the tasks posted meanwhile.
    void Pump();
    // Lets ms pass, delivering each timer's expiry when due, the repaints first.
    void Advance(std::uint32_t ms);
    // A key or button pressed now, stamped to the microsecond: the host hands it to
    // deliver when it may.
    void Press(std::function<void()> deliver);
    // The display says that the first picture awaited was shown lagUs after its paint.
    void Show(std::int64_t lagUs, const char* method = "wayland-presentation");

    Rect client{0, 0, 552, 263};
    RecordingCanvas screen{client};
    std::deque<std::int64_t> awaited;  // the paints whose display time is asked, not yet said
    std::vector<std::string> told;     // what screen readers were told, by name
    int paints = 0;

private:
    static std::size_t Index(Timer which) { return static_cast<std::size_t>(which); }

    struct Running {
        std::int64_t dueUs;
        std::int64_t intervalUs;  // 0: once
    };
    ManualClock& m_clock;
    host::ViewHost* m_host = nullptr;
    std::array<std::optional<Running>, 3> m_timers;
    bool m_paintPending = false;
    bool m_erasePending = false;
    std::vector<std::function<void()>> m_tasks;
};
