/*
 * Runs the message loop on simulated time. Invalidate only sets flags; PumpPaints turns them into
 * paints and runs posted tasks, and Advance steps from one timer expiry to the next, pumping after
 * each. Deliver pumps after an input handler.
 */
#include "support/SimPlatform.h"

TimeOfDay SimPlatform::Now()
{
    // The milliseconds carry into the seconds: 500 at the start plus 700 elapsed is 1200, so one
    // second more and 200 ms.
    const std::uint64_t ms = static_cast<std::uint64_t>(startMillis) + m_elapsed;
    return {startSeconds + static_cast<std::int64_t>(ms / 1000), static_cast<int>(ms % 1000)};
}

void SimPlatform::Sleep(std::uint32_t ms)
{
    sleeps.push_back(ms);
    m_elapsed += ms;  // time passes, but nothing else happens meanwhile
}

unsigned SimPlatform::SetTimer(unsigned id, unsigned intervalMs)
{
    m_timer = Timer{id, intervalMs, m_elapsed + intervalMs};
    return id;
}

void SimPlatform::KillTimer(unsigned id)
{
    if (m_timer && m_timer->id == id)
        m_timer.reset();
}

void SimPlatform::Invalidate(bool erase)
{
    m_paintPending = true;
    // A request without erasing must not cancel an earlier one with it.
    m_erasePending = m_erasePending || erase;
}

void SimPlatform::InvalidateRect(const Rect& /*rect*/, bool erase)
{
    // The screen model keeps whole paints only; a partial repaint repaints everything.
    Invalidate(erase);
}

bool SimPlatform::PumpPaints(int limit)
{
    for (int served = 0; m_paintPending || (!m_tasks.empty() && !holdTasks); ++served) {
        if (!m_paintPending) {  // tasks run once the paints before them are done
            // Taken out first, since a task may post another; that one waits for the next round,
            // after any paint now due.
            auto tasks = std::move(m_tasks);
            m_tasks.clear();
            for (auto& task : tasks)
                task();
            continue;
        }
        if (served == limit)
            return false;
        m_paintPending = false;
        if (m_erasePending) {
            // Erasing replaces the whole canvas, so the log of every text is carried over.
            auto log = std::move(screen.textLog);
            screen = RecordingCanvas(client);
            screen.textLog = std::move(log);
        }
        m_erasePending = false;
        screen.BeginPaint();
        const int before = screen.operations;
        m_inPaint = true;
        if (onPaint)
            onPaint(screen);
        m_inPaint = false;
        ++paintCount;
        lastPaintOperations = screen.operations - before;
    }
    return true;
}

void SimPlatform::Deliver(const std::function<void()>& handler)
{
    handler();
    PumpPaints();
}

void SimPlatform::Advance(std::uint32_t ms)
{
    PumpPaints();
    const std::uint64_t end = m_elapsed + ms;
    while (m_timer && m_timer->due <= end) {
        m_elapsed = m_timer->due;
        const unsigned id = m_timer->id;
        // Moved on before the handler runs, so that a timer it kills or restarts stays as the
        // handler left it.
        m_timer->due += m_timer->interval;  // a window timer repeats until killed
        if (onTimer)
            onTimer(id);
        PumpPaints();
    }
    m_elapsed = end;
}
