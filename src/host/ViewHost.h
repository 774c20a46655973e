// The view's host: what both shells' view windows compute, written once. It is the
// view's clock and window: the paint tick and the display's lag, the answers held
// until the picture they answer is known to be on the display, the pauses after
// the records' messages, the page's text for screen readers, and the records saved
// once at the end. A shell's view window implements ViewWindow in its window
// system's words and hands its events to the host; the tests' simulated window does
// the same, so that displays that report early, late or never are tested here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/ReplayCanvas.h"
#include "platform/ScreenText.h"
#include "platform/StampedClock.h"
#include "view/VeskView.h"

namespace host {

// What a shell's view window does for the host.
class ViewWindow {
public:
    // The view's own timer repeats until it is stopped; the pauses' timer and the
    // limit of an answer's hold run once.
    enum class Timer { View, Pause, HoldLimit };

    virtual ~ViewWindow() = default;

    // Starts a timer (again, from now, where it runs); the shell hands its expiries
    // to ViewHost::TimerExpired.
    virtual void StartTimer(Timer which, unsigned ms) = 0;
    virtual void StopTimer(Timer which) = 0;
    // Asks for a paint of the whole page or of rect (the page's own pixels), the area
    // cleared first to the window's background with erase. The shell's paint calls
    // ViewHost::Paint and then ViewHost::Painted.
    virtual void Repaint(bool erase) = 0;
    virtual void Repaint(const Rect& rect, bool erase) = 0;
    // The page's area: the window's client area in the page's own pixels.
    virtual Rect PageArea() const = 0;
    // A repaint asked for during a paint follows it at once, where the toolkit would
    // hold it for a later frame.
    virtual void PaintAgainSoon() = 0;
    // Runs task once the current handler or paint has returned and what it drew is
    // on its way to the screen, before the next input is handled.
    virtual void Post(std::function<void()> task) = 0;
    // Tells screen readers what the window shows now.
    virtual void TellScreenReaders(const std::string& name, const std::string& description) = 0;

    // After a paint that read the tick for a picture's onset: learns when that
    // picture was on the display (paintUs: when the tick was read) and tells
    // ViewHost::Displayed, now or later; a display that never says is the host's
    // to give up on.
    virtual void AwaitDisplay(std::int64_t paintUs) = 0;
    // Around the reading of the tick in a paint: where the system keeps drawing
    // calls back, the picture is handed on first.
    virtual void BeforePaintTick() { }
    virtual void AfterPaintTick() { }
    // The refresh interval of the display the window is on, in microseconds, as the
    // system says it; 0 where it says none.
    virtual int RefreshMicros() { return 0; }
};

// Milliseconds of the monotonic clock at the steps of the latest timed answer, for
// the timing benchmark: what a naive program would have measured, and what we did.
struct TimingTrace {
    std::uint32_t drawn = 0;      // the tick read in the paint that drew the square
    std::uint32_t displayed = 0;  // the picture had reached the display
    std::uint32_t pressed = 0;    // the stamp of the answering event
    std::uint32_t handled = 0;    // the handler of the answer ran
};

// A key or button press: the moment the system stamped it.
struct Press {
    std::uint32_t tick = 0;              // the stamp's millisecond, on the clock's event clock
    std::optional<std::int64_t> fineUs;  // the same moment finely, on the monotonic clock, where stamped so
    const char* source = nullptr;        // what the stamp came from, where the clock cannot tell
};

class ViewHost : public WindowHost, public Clock {
public:
    // An answer is never held longer than this for the display's word on the
    // picture it answers: the display tells within a frame or two, and the
    // shells' display timing gives up after a quarter of a second.
    static constexpr unsigned kLongestHoldMs = 500;

    ViewHost(ViewWindow& window, StampedClock& clock, CVeskDoc& doc, Sound& sound, VolumeNumber& volume,
             DialogHost& dialogs, history::Log* history, markers::Outlets* markers = nullptr);
    // Saves the records: the window goes when the program ends, however it ends.
    ~ViewHost() override;
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    CVeskView& View() { return *m_view; }

    // Saves the records now, unless they have been saved already (also for an exit
    // that skips the windows' destruction, such as the loss of the display). True
    // when the view has something to tell before the window goes (a failed save).
    bool SaveRecordsOnce();
    // Lets the view show what it has to tell, each for its pause, then calls then.
    void ShowNoticesThen(std::function<void()> then);

    // --- the shell's events --------------------------------------------------------
    // The window's paint, on the toolkit's canvas; false where it showed a pause's
    // picture rather than the view's. Then Painted, at the end of the paint.
    bool Paint(Canvas& canvas);
    void Painted();
    void TimerExpired(ViewWindow::Timer which);
    // No input reaches the view while a records message is shown; a press then ends
    // the pause a press may end (a key's auto-repeat does not).
    bool Paused() const { return m_paused; }
    void InputDuringPause();
    // A key or button pressed: deliver runs the view's handler with the tick counter
    // at the moment of the press, once the display has said when the picture it
    // answers was shown.
    void Answer(const Press& press, std::function<void()> deliver);
    // The display's word on the picture of the paint AwaitDisplay asked about: it was
    // there at displayedUs (monotonic), stamped with resolutionUs's step.
    void Displayed(std::int64_t displayedUs, int resolutionUs, const char* method, Clock::OnsetQuality quality);

    const TimingTrace& LastTiming() const { return m_trace; }

    // --- WindowHost -----------------------------------------------------------------
    unsigned SetTimer(unsigned id, unsigned intervalMs) override;
    void KillTimer(unsigned id) override;
    void Invalidate(bool erase) override;
    void InvalidateRect(const Rect& rect, bool erase) override;
    void PostTask(std::function<void()> task) override { m_window.Post(std::move(task)); }

    // --- Clock: the machine's, held back by the display's lag; a pause asked for
    // during a paint is taken after it (see Sleep).
    std::uint32_t GetTickCount() override;
    TimeOfDay Now() override { return m_clock.Now(); }
    int UtcOffsetMinutes(std::int64_t seconds) override { return m_clock.UtcOffsetMinutes(seconds); }
    const char* DisplayTimeSource() const override { return m_displayMethod; }
    const char* StampSource() const override;
    std::optional<FineMoments> LatestMoments() const override { return m_clock.LatestMoments(); }
    OnsetQuality LatestOnsetQuality() const override { return m_clock.LatestOnsetQuality(); }
    std::int64_t MicrosNow() override { return m_clock.MicrosNow(); }
    std::optional<std::int64_t> LatestOnsetMicros() const override { return m_clock.LatestOnsetMicros(); }
    std::optional<std::int64_t> LatestPressMicros() const override { return m_clock.LatestPressMicros(); }
    void Sleep(std::uint32_t ms) override;
    void SleepUntilInput(std::uint32_t ms) override;

private:
    void TellWhatIsShown();
    void DeliverTimer();
    void ReleaseAnswers();
    // The display said nothing in time of the picture awaited: it is taken as shown
    // when it was drawn, and a word that comes later is not taken for it.
    void GiveUpOnTheDisplay();
    void NextPause();  // the pause that runs is over
    void AskPause(std::uint32_t ms, bool inputEnds);

    ViewWindow& m_window;
    StampedClock& m_clock;
    std::unique_ptr<CVeskView> m_view;

    // The view's timer: an expiry that comes while a repaint is pending, a pause
    // runs or the display's word is awaited waits for them.
    unsigned m_timerId = 0;
    bool m_timerRunning = false;
    bool m_timerDeferred = false;
    unsigned m_timerGeneration = 0;  // counts the settings of the timer
    bool m_paintPending = false;

    // The paint's tick: the last one read in the paint stands for its picture's onset.
    struct PaintMoment {
        std::uint32_t tick = 0;  // monotonic milliseconds
        std::int64_t us = 0;     // the same, in microseconds
    };
    bool m_inPaint = false;
    std::optional<PaintMoment> m_tickInPaint;  // read in the paint in progress
    // The paint whose display time is awaited. A later paint that reads no tick
    // leaves it so; one that reads the tick again takes its place.
    std::optional<PaintMoment> m_awaited;
    bool m_askDisplay = false;              // once the toolkit has the paint
    const char* m_displayMethod = "drawn";  // how the latest square's display time was learnt
    // Answers that came before the display time of the paint that read the tick:
    // they are measured from it, so they wait for it (a busy desktop may report a
    // frame after the press), as a timer expiry behind them does.
    std::vector<std::function<void()>> m_heldAnswers;
    bool m_holding = false;               // the hold's limit runs
    const char* m_pressSource = nullptr;  // of the latest answer, where the shell named it
    TimingTrace m_trace;

    bool m_saved = false;
    ScreenText m_screenText;     // what the window shows, as text
    std::vector<Rect> m_erased;  // cleared before the next paint

    // The pauses after records messages: the window shows what the paint had drawn
    // when it asked for each pause, and takes no input until they end.
    struct Pause {
        std::size_t steps;  // of the paint's picture, drawn when the pause began
        std::uint32_t ms;
        bool inputEnds = false;
    };
    ReplayCanvas* m_recorder = nullptr;  // of the paint in progress
    std::vector<Pause> m_pauses;         // asked for by the paint, in order
    std::size_t m_pauseIndex = 0;        // the one that runs
    bool m_paused = false;
    bool m_pauseStarts = false;  // once the toolkit has the paint
    ReplayCanvas::Picture m_pausedPicture;
    std::function<void()> m_afterPauses;  // instead of a repaint
};

}  // namespace host
