/*
 * Runs one test as a state machine that is handed each time by its caller and reads no clock
 * itself. Begin starts an interval; when DueAt answers Counter, the caller draws the counter and
 * reports its onset through CounterShown, and Respond or TimeOut then records the trial and starts
 * the next interval. Once the time is up, both set the phase to Over instead. DueAt, WaitFrom and
 * DisplayAt change nothing, so they can be asked as often as the caller likes.
 */
#include "pvt/Procedure.h"

#include <algorithm>

namespace pvt {

namespace {

// How long "FS" stays after a false start.
constexpr std::uint32_t kFalseStartShownMs = 500;

}  // namespace

Procedure::Procedure(Test test, bool practice, std::uint32_t seed, std::uint32_t testMs)
    : m_test(test), m_practice(practice), m_testMs(testMs)
{
    m_random.Seed(seed);
}

std::uint32_t Procedure::Length() const
{
    const auto testMs = m_testMs != 0 ? m_testMs : static_cast<std::uint32_t>(RulesOf(m_test).minutes * 60'000);
    return testMs + (m_practice ? kPracticeMs : 0);
}

void Procedure::Begin(std::uint32_t now)
{
    m_begin = now;
    m_phase = Phase::Interval;
    m_stopped = false;
    m_trials.clear();
    m_shown = {};
    // The generator is not seeded again, so a second Begin on the same object goes on in the
    // sequence and draws other intervals.
    NextInterval(now);
}

// Uniform over the whole milliseconds of the range: two draws of 15 bits.
void Procedure::NextInterval(std::uint32_t from)
{
    const Rules& rules = RulesOf(m_test);
    // The + 1 keeps the longest interval reachable: for the PVT span is 8001, the remainder runs
    // from 0 to 8000 and the interval from 2000 to 10,000 ms.
    const auto span = static_cast<std::uint32_t>(rules.longestIntervalMs - rules.shortestIntervalMs + 1);
    const auto high = static_cast<std::uint32_t>(m_random.Next()), low = static_cast<std::uint32_t>(m_random.Next());
    m_intervalMs = rules.shortestIntervalMs + static_cast<int>(((high << 15) | low) % span);
    m_intervalFrom = from;
    m_phase = Phase::Interval;
}

Procedure::Due Procedure::DueAt(std::uint32_t now) const
{
    switch (m_phase) {
    case Phase::Interval:
        // Asked first, so that an interval running out just as the time does ends the test instead
        // of bringing up one more counter.
        if (TimeUp(now))
            return Due::End;
        if (Since(m_intervalFrom, now) >= static_cast<std::uint32_t>(m_intervalMs))
            return Due::Counter;
        return Due::Nothing;
    case Phase::Counter:
        // The test's time is not looked at here: a counter that came up shortly before the end
        // still has its full 30 s.
        return Since(m_onset, now) >= static_cast<std::uint32_t>(kTimeoutMs) ? Due::Timeout : Due::Nothing;
    case Phase::Over:
        return Due::Nothing;
    }
    return Due::Nothing;
}

std::uint32_t Procedure::WaitFrom(std::uint32_t now) const
{
    auto left = [now](std::uint32_t from, std::uint32_t length) {
        const std::uint32_t gone = Since(from, now);
        return gone >= length ? 0u : length - gone;
    };
    std::uint32_t wait = UINT32_MAX;
    if (m_phase == Phase::Interval) {
        wait = std::min(left(m_intervalFrom, static_cast<std::uint32_t>(m_intervalMs)), left(m_begin, Length()));
        const Display shown = DisplayAt(now);
        if (shown.kind != Display::Kind::Blank) {
            const std::uint32_t stays = shown.kind == Display::Kind::Result ? kFeedbackMs : kFalseStartShownMs;
            // A result shown 300 ms ago must be erased in 700 ms, sooner than an interval of 2000
            // ms begun with it runs out.
            wait = std::min(wait, left(m_shownFrom, stays));
        }
    } else if (m_phase == Phase::Counter) {
        wait = left(m_onset, kTimeoutMs);
    }
    return wait;
}

void Procedure::CounterShown(std::uint32_t onset)
{
    m_onset = onset;
    m_phase = Phase::Counter;
}

const Trial& Procedure::TimeOut(std::uint32_t now)
{
    Trial trial;
    trial.intervalMs = m_intervalMs;
    trial.verdict = Verdict::Timeout;
    // Decided by the onset: a counter that came up within the practice minute stays practice even
    // if it ends after that minute.
    trial.practice = InPractice(m_onset);
    m_trials.push_back(trial);
    m_shown = {};
    if (TimeUp(now))
        m_phase = Phase::Over;
    else
        NextInterval(now);
    // Refers into m_trials, so it may dangle once another trial is added.
    return m_trials.back();
}

const Trial& Procedure::Respond(std::uint32_t at, std::int64_t rtUs, int resolutionUs)
{
    Trial trial;
    trial.intervalMs = m_intervalMs;
    if (m_phase == Phase::Counter) {
        // Signed, so that a response stamped before the onset gives a negative count, raised to 0
        // below, and not a huge time.
        const auto ticks = static_cast<std::int32_t>(at - m_onset);
        trial.rtUs = rtUs >= 0 ? rtUs : std::max(0, ticks) * 1000LL;
        trial.resolutionUs = rtUs >= 0 ? resolutionUs : 1000;
        trial.verdict = Judge(trial.rtUs, m_test);
        trial.practice = InPractice(m_onset);
    } else {
        trial.verdict = Verdict::FalseStart;
        trial.practice = InPractice(at);
    }
    m_trials.push_back(trial);
    if (trial.verdict == Verdict::FalseStart)
        m_shown = {Display::Kind::FalseStart, 0};
    else
        m_shown = {Display::Kind::Result, static_cast<int>(trial.rtUs / 1000)};
    m_shownFrom = at;
    if (TimeUp(at))  // the last counter was waited for: nothing comes after it
        m_phase = Phase::Over;
    else
        NextInterval(at);
    return m_trials.back();
}

Procedure::Display Procedure::DisplayAt(std::uint32_t now) const
{
    if (m_phase == Phase::Counter) {
        const std::uint32_t gone = Since(m_onset, now);
        return {Display::Kind::Counter, static_cast<int>(std::min<std::uint32_t>(gone, kTimeoutMs))};
    }
    if (m_phase == Phase::Over || m_shown.kind == Display::Kind::Blank)
        return {};
    const std::uint32_t stays = m_shown.kind == Display::Kind::Result ? kFeedbackMs : kFalseStartShownMs;
    return Since(m_shownFrom, now) < stays ? m_shown : Display{};
}

}  // namespace pvt
