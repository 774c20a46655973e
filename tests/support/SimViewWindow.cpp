/*
 * Plays the window for m_host on a microsecond clock. Repaint requests gather in flags, Pump
 * answers them with Paint and Painted, and Advance fires the timers in order of due time. Press
 * and Show report an answer or a displayed paint, then pump what these caused.
 */
#include "support/SimViewWindow.h"

void SimViewWindow::StartTimer(Timer which, unsigned ms)
{
    const std::int64_t us = std::int64_t{ms} * 1000;
    // Only the view's timer gets an interval; 0 marks the others as firing once.
    m_timers[Index(which)] = Running{m_clock.us + us, which == Timer::View ? us : 0};
}

void SimViewWindow::Repaint(bool erase)
{
    m_paintPending = true;
    m_erasePending = m_erasePending || erase;
}

void SimViewWindow::Pump()
{
    while (m_paintPending || !m_tasks.empty()) {
        if (!m_paintPending) {  // tasks run once the paints before them are done
            auto tasks = std::move(m_tasks);
            m_tasks.clear();
            for (auto& task : tasks)
                task();
            continue;
        }
        m_paintPending = false;
        if (m_erasePending)
            screen = RecordingCanvas(client);
        m_erasePending = false;
        screen.BeginPaint();
        m_host->Paint(screen);
        m_host->Painted();
        ++paints;
    }
}

void SimViewWindow::Advance(std::uint32_t ms)
{
    Pump();
    const std::int64_t end = m_clock.us + std::int64_t{ms} * 1000;
    for (;;) {
        std::optional<std::size_t> next;
        // Finds the earliest timer due by end; on a tie the lower index wins, as the comparison is
        // strict.
        for (std::size_t i = 0; i < m_timers.size(); ++i)
            if (m_timers[i] && m_timers[i]->dueUs <= end && (!next || m_timers[i]->dueUs < m_timers[*next]->dueUs))
                next = i;
        if (!next)
            break;
        Running& timer = *m_timers[*next];
        m_clock.us = std::max(m_clock.us, timer.dueUs);
        // Re-armed or cleared before the host hears of it, so a timer started in the callback is
        // kept.
        if (timer.intervalUs > 0)
            timer.dueUs += timer.intervalUs;  // the view's timer repeats until stopped
        else
            m_timers[*next].reset();
        m_host->TimerExpired(static_cast<Timer>(*next));
        Pump();
    }
    m_clock.us = end;
}

void SimViewWindow::Press(std::function<void()> deliver)
{
    host::Press press;
    press.tick = static_cast<std::uint32_t>(m_clock.us / 1000);
    press.fineUs = m_clock.us;
    m_host->Answer(press, std::move(deliver));
    Pump();
}

void SimViewWindow::Show(std::int64_t lagUs, const char* method)
{
    // Paints are reported oldest first, and one must be waiting, as front() needs a non-empty
    // queue. A paint at 5000 with a lag of 16000 is displayed at 21000.
    const std::int64_t paintUs = awaited.front();
    awaited.pop_front();
    Clock::OnsetQuality quality;
    quality.flags = "vsync";
    m_host->Displayed(paintUs + lagUs, 1, method, quality);
    Pump();
}
