#include "host/ViewHost.h"

#include <algorithm>
#include <string_view>

namespace host {

ViewHost::ViewHost(ViewWindow& window, StampedClock& clock, CVeskDoc& doc, Sound& sound, VolumeNumber& volume,
                   DialogHost& dialogs, history::Log* history, markers::Outlets* markers)
    : m_window(window), m_clock(clock),
      m_view(std::make_unique<CVeskView>(doc, Platform{*this, *this, sound, volume, dialogs, history, markers}))
{
}

ViewHost::~ViewHost()
{
    SaveRecordsOnce();
}

bool ViewHost::SaveRecordsOnce()
{
    if (!m_saved) {
        m_saved = true;
        m_view->OnDestroy();
    }
    return m_view->GetDocument().m_nNotices != 0;
}

void ViewHost::ShowNoticesThen(std::function<void()> then)
{
    if (m_paused || m_view->GetDocument().m_nNotices == 0) {
        then();
        return;
    }
    m_afterPauses = std::move(then);
    Invalidate(true);
}

// ---------------------------------------------------------------------------------
// The view's timer. Setting it again, or killing it, drops an expiry that is still
// waiting to be delivered: it belongs to the timer as it was.

unsigned ViewHost::SetTimer(unsigned id, unsigned intervalMs)
{
    m_timerDeferred = false;
    ++m_timerGeneration;
    m_timerId = id;
    m_timerRunning = true;
    m_window.StartTimer(ViewWindow::Timer::View, intervalMs);
    return id;
}

void ViewHost::KillTimer(unsigned id)
{
    if (id != m_timerId)
        return;
    m_window.StopTimer(ViewWindow::Timer::View);
    m_timerRunning = false;
    m_timerDeferred = false;
    ++m_timerGeneration;
}

// A repaint that was asked for is served before a timer expiry: the attempt cycle
// draws the square in the paint and must never see the timer overtake it. Nor does
// the timer come before the display has said when a stimulus was shown: the PVT's
// counter is drawn again by its timer, and a frame after the first must not be
// taken for it.
void ViewHost::TimerExpired(ViewWindow::Timer which)
{
    switch (which) {
    case ViewWindow::Timer::Pause:
        NextPause();
        return;
    case ViewWindow::Timer::HoldLimit:
        m_holding = false;
        GiveUpOnTheDisplay();
        ReleaseAnswers();
        return;
    case ViewWindow::Timer::View:
        break;
    }
    if (m_paintPending || m_paused || !m_heldAnswers.empty() || m_awaited) {
        m_timerDeferred = true;
        if (m_awaited && !m_holding) {  // never held longer than an answer
            m_holding = true;
            m_window.StartTimer(ViewWindow::Timer::HoldLimit, kLongestHoldMs);
        }
    } else {
        DeliverTimer();
    }
}

void ViewHost::DeliverTimer()
{
    if (m_timerRunning)
        m_view->OnTimer(m_timerId);
}

// ---------------------------------------------------------------------------------
// Repaints, and what the page shows as text.

void ViewHost::Invalidate(bool erase)
{
    if (erase)
        m_erased.push_back(m_window.PageArea());
    m_paintPending = true;
    m_window.Repaint(erase);
}

void ViewHost::InvalidateRect(const Rect& rect, bool erase)
{
    if (erase)
        m_erased.push_back(rect);
    m_paintPending = true;
    m_window.Repaint(rect, erase);
}

void ViewHost::TellWhatIsShown()
{
    if (const auto news = m_screenText.TakeNews())
        m_window.TellScreenReaders(news->name, news->description);
}

bool ViewHost::Paint(Canvas& drawn)
{
    // What is on the screen is kept as text too, for screen readers.
    m_screenText.BeginPaint();
    for (const Rect& erased : m_erased)
        m_screenText.Erase(erased);
    m_erased.clear();
    ScreenTextCanvas canvas(drawn, m_screenText);
    if (m_paused) {  // the picture of the pause stays; the view paints when they end
        ReplayCanvas::Draw(m_pausedPicture, canvas, m_pauses[m_pauseIndex].steps);
        return false;
    }

    m_paintPending = false;
    ReplayCanvas recorder(canvas);
    m_recorder = &recorder;
    m_inPaint = true;
    m_tickInPaint.reset();
    m_view->OnDraw(recorder);
    m_inPaint = false;
    m_recorder = nullptr;
    if (m_tickInPaint) {
        m_awaited = m_tickInPaint;
        m_askDisplay = true;
    }
    if (!m_pauses.empty()) {
        m_paused = true;
        m_pauseStarts = true;
        m_pauseIndex = 0;
        m_pausedPicture = recorder.TakePicture();
    }
    return true;
}

void ViewHost::Painted()
{
    if (m_askDisplay) {
        m_askDisplay = false;
        m_window.AwaitDisplay(m_awaited->us);
    }
    if (m_pauseStarts) {  // the picture up to the first pause is shown
        m_pauseStarts = false;
        m_window.StartTimer(ViewWindow::Timer::Pause, m_pauses.front().ms);
    }
    if (!m_paused) {
        if (m_paintPending)
            m_window.PaintAgainSoon();
        if (m_timerDeferred) {
            m_timerDeferred = false;
            m_window.Post([this, generation = m_timerGeneration] {
                if (generation == m_timerGeneration)
                    DeliverTimer();
            });
        }
    }
    TellWhatIsShown();
}

// ---------------------------------------------------------------------------------
// The moment the square is on the display. The view reads the tick right after its
// drawing call; the picture reaches the display only when the toolkit has finished
// the frame. The display says when it had the picture, and the clock is held back
// by the lag.

std::uint32_t ViewHost::GetTickCount()
{
    if (!m_inPaint)
        return m_clock.GetTickCount();
    m_window.BeforePaintTick();
    const std::int64_t us = m_clock.MicrosNow();
    m_tickInPaint = PaintMoment{static_cast<std::uint32_t>(us / 1000), us};
    const std::uint32_t tick = m_clock.GetTickCount();
    m_window.AfterPaintTick();
    return tick;
}

void ViewHost::Displayed(std::int64_t displayedUs, int resolutionUs, const char* method, Clock::OnsetQuality quality)
{
    if (m_awaited) {
        if (quality.refreshUs <= 0)
            quality.refreshUs = m_window.RefreshMicros();
        m_clock.SetOnsetMicros(m_awaited->us, displayedUs - m_awaited->us, resolutionUs, std::move(quality));
        m_displayMethod = method;
        const auto displayed = static_cast<std::uint32_t>(displayedUs / 1000);
        const auto lag = static_cast<std::int32_t>(displayed - m_awaited->tick);
        m_clock.AddDisplayLag(static_cast<std::uint32_t>(std::clamp(lag, 0, 1000)));
        m_trace = {m_awaited->tick, displayed, 0, 0};
        m_awaited.reset();
        m_view->PictureShown();
    }
    ReleaseAnswers();
}

void ViewHost::GiveUpOnTheDisplay()
{
    if (!m_awaited)
        return;
    Clock::OnsetQuality quality;
    quality.refreshUs = m_window.RefreshMicros();
    m_clock.SetOnsetMicros(m_awaited->us, 0, 1, std::move(quality));
    m_displayMethod = "drawn";
    m_trace = {m_awaited->tick, m_awaited->tick, 0, 0};
    m_awaited.reset();
    m_view->PictureShown();
}

void ViewHost::Answer(const Press& press, std::function<void()> deliver)
{
    auto answer = [this, press, deliver = std::move(deliver)] {
        if (m_paused)  // input is dropped during the records messages' pauses
            return;
        m_trace.pressed = press.tick;
        m_trace.handled = static_cast<std::uint32_t>(m_clock.MicrosNow() / 1000);
        m_pressSource = press.source;
        StampedClock::EventScope at(m_clock, press.tick, press.fineUs);
        deliver();
    };
    if (!m_awaited) {
        answer();
        return;
    }
    if (!m_holding) {
        m_holding = true;
        m_window.StartTimer(ViewWindow::Timer::HoldLimit, kLongestHoldMs);
    }
    m_heldAnswers.push_back(std::move(answer));
}

void ViewHost::ReleaseAnswers()
{
    if (m_holding) {
        m_holding = false;
        m_window.StopTimer(ViewWindow::Timer::HoldLimit);
    }
    const auto held = std::move(m_heldAnswers);
    m_heldAnswers.clear();
    for (const auto& answer : held)
        answer();
    if (m_timerDeferred && !m_paintPending && !m_paused && !m_awaited) {
        m_timerDeferred = false;
        DeliverTimer();
    }
}

const char* ViewHost::StampSource() const
{
    const char* source = m_clock.StampSource();
    return m_pressSource && std::string_view(source) == "event" ? m_pressSource : source;
}

// ---------------------------------------------------------------------------------
// The records start-up pauses after a message so that it can be read. Blocking
// inside the paint would show nothing: the toolkit puts a paint on the screen only
// when the paint returns. So the pause is taken after the paint, showing what the
// paint had drawn when it asked for the pause: the screen shows the paint up to
// there and no further, and a paint that pauses more than once shows each message
// for its own pause. Input is dropped meanwhile (a pause that input may end is ended
// by the first key or button), and the view paints again when the pauses are over.

void ViewHost::Sleep(std::uint32_t ms)
{
    AskPause(ms, false);
}

void ViewHost::SleepUntilInput(std::uint32_t ms)
{
    AskPause(ms, true);
}

void ViewHost::AskPause(std::uint32_t ms, bool inputEnds)
{
    if (!m_inPaint) {
        m_clock.Sleep(ms);
        return;
    }
    m_pauses.push_back({m_recorder->Steps(), ms, inputEnds});
    m_recorder->Hold();
}

void ViewHost::InputDuringPause()
{
    if (m_paused && m_pauseIndex < m_pauses.size() && m_pauses[m_pauseIndex].inputEnds) {
        m_window.StopTimer(ViewWindow::Timer::Pause);
        NextPause();
    }
}

void ViewHost::NextPause()
{
    if (!m_paused)
        return;
    if (++m_pauseIndex < m_pauses.size()) {
        m_window.StartTimer(ViewWindow::Timer::Pause, m_pauses[m_pauseIndex].ms);
        m_erased.push_back(m_window.PageArea());
        m_window.Repaint(true);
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

}  // namespace host
