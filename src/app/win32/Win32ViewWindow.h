// The window that hosts the view on Windows, in Win32's words; what it computes is
// the host's (host/ViewHost). It turns window messages into the host's calls
// (paint, keys, mouse buttons, timers) and does what the host asks of a window. It
// holds no program state of its own.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/ViewHost.h"
#include "platform/PressMoment.h"
#include "platform/posix/SteadyClock.h"
#include "platform/win32/Accessible.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/RawInputStamps.h"
#include "platform/win32/WindowObject.h"

class Win32ViewWindow : public host::ViewWindow {
public:
    // Creates the view window as a child of parent.
    Win32ViewWindow(HWND parent, CVeskDoc& doc, SteadyClock& clock, Sound& sound, VolumeNumber& volume,
                    DialogHost& dialogs, history::Log* history, markers::Outlets* markers = nullptr);
    ~Win32ViewWindow() override;

    HWND Handle() const { return m_hwnd; }
    // The screen's pixels an inch: the page is drawn to it (laid out at 96).
    void SetDpi(int dpi);
    host::ViewHost& Host() { return *m_host; }
    CVeskView& View() { return m_host->View(); }
    bool SaveRecordsOnce() { return m_host->SaveRecordsOnce(); }
    void ShowNoticesThen(std::function<void()> then) { m_host->ShowNoticesThen(std::move(then)); }

    // --- host::ViewWindow -----------------------------------------------------------
    void StartTimer(Timer which, unsigned ms) override;
    void StopTimer(Timer which) override;
    void Repaint(bool erase) override;
    void Repaint(const Rect& rect, bool erase) override;
    Rect PageArea() const override;
    void PaintAgainSoon() override { }  // a pending paint comes before any timer's expiry
    void Post(std::function<void()> task) override;
    void TellScreenReaders(const std::string& name, const std::string& description) override;
    void AwaitDisplay(std::int64_t paintUs) override;
    void BeforePaintTick() override;
    void AfterPaintTick() override;
    int RefreshMicros() override;

private:
    friend LRESULT CALLBACK win32::ObjectProcedure<Win32ViewWindow>(HWND, UINT, WPARAM, LPARAM);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    // A key or button pressed: its moment from raw input where it came, else from
    // the message's time.
    host::Press PressOf(unsigned what);
    void SampleTickCount();

    HWND m_hwnd = nullptr;
    GdiObjects m_objects;
    std::vector<std::function<void()>> m_tasks;
    RawInputStamps m_rawInput;
    TickOffset m_tickOffset;
    int m_dpi = 96;
    std::shared_ptr<AccessibleTexts> m_told = std::make_shared<AccessibleTexts>();  // what readers are told
    std::unique_ptr<host::ViewHost> m_host;
};
