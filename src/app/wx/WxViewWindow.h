// The window that hosts the view, in wx's words; what it computes is the host's
// (host/ViewHost). It holds no program state of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "host/ViewHost.h"
#include "platform/posix/SteadyClock.h"
#include "platform/wx/DisplayTime.h"
#include "platform/wx/InputTimestamps.h"
#include "platform/wx/WxCanvas.h"

// The virtual-key code of a key by its wx code, or 0 for a key without one.
unsigned VirtualKeyOf(int wxKeyCode);
// The letter of a key by its place in the layout's Latin group, or 0.
unsigned LatinLetterOf(const wxKeyEvent& event);
// The code a key without a name of its own is given (no code the view acts on).
constexpr unsigned kUnnamedKey = 0xFF;

// The view's window: it turns wx events into the host's calls (paint, keys, mouse
// buttons, timers, the display's word on a frame) and does what the host asks of a
// window in wx's words.
class WxViewWindow : public wxWindow, public host::ViewWindow {
public:
    WxViewWindow(wxWindow* parent, CVeskDoc& doc, SteadyClock& clock, Sound& sound, VolumeNumber& volume,
                 DialogHost& dialogs, history::Log* history, markers::Outlets* markers = nullptr);
    ~WxViewWindow() override;

    host::ViewHost& Host() { return *m_host; }
    CVeskView& View() { return m_host->View(); }
    bool SaveRecordsOnce() { return m_host->SaveRecordsOnce(); }
    void ShowNoticesThen(std::function<void()> then) { m_host->ShowNoticesThen(std::move(then)); }
    bool Paused() const { return m_host->Paused(); }
    const host::TimingTrace& LastTiming() const { return m_host->LastTiming(); }

    void SetPaintProbe(PaintProbe* probe) { m_probe = probe; }
    // The page drawn smaller than it was laid out, by scale (at most 1): for a
    // screen too small to hold it. The view lays its page out as before.
    void SetPageScale(double scale);

    // --- host::ViewWindow -----------------------------------------------------------
    void StartTimer(Timer which, unsigned ms) override;
    void StopTimer(Timer which) override;
    void Repaint(bool erase) override { Refresh(erase); }
    void Repaint(const Rect& rect, bool erase) override;
    Rect PageArea() const override;
    void PaintAgainSoon() override;
    void Post(std::function<void()> task) override;
    void TellScreenReaders(const std::string& name, const std::string& description) override;
    void AwaitDisplay(std::int64_t paintUs) override;
    // The refresh interval of the monitor the window is on, as the system says it
    // (RandR on X11, the output's mode on Wayland).
    int RefreshMicros() override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    // A key or button pressed: its moment as the desktop stamped it.
    host::Press PressOf(long stamp) const;
    wxTimer& TimerOf(Timer which);

    SteadyClock& m_clock;
    FontCache m_fonts;
    PaintProbe* m_probe = nullptr;
    wxTimer m_viewTimer;
    wxTimer m_pauseTimer;
    wxTimer m_holdLimit;
    double m_pageScale = 1.0;
    std::unique_ptr<DisplayTime> m_displayTime;
    std::unique_ptr<InputTimestamps> m_inputTimestamps;  // Wayland, where the compositor offers them
    std::unique_ptr<host::ViewHost> m_host;
};
