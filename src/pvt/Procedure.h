// One PVT or PVT-B as it runs: the random intervals, the counter's onset, the
// responses and timeouts, the end on time. Times are the ticks of the program's
// clock (milliseconds that wrap; only differences count); the view drives it from
// its timer, its paints and its key handler, and draws what Display says.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/RuntimeRandom.h"
#include "pvt/Pvt.h"

namespace pvt {

class Procedure {
public:
    // practice: the first minute is added before the test and not scored. seed: of
    // the random intervals. testMs: the test's time where it is not the rules' (a
    // shortened test for the program's own tests); 0: the rules'.
    Procedure(Test test, bool practice, std::uint32_t seed, std::uint32_t testMs = 0);

    Test GetTest() const { return m_test; }
    bool HasPractice() const { return m_practice; }

    // The first interval runs from now.
    void Begin(std::uint32_t now);

    enum class Phase {
        Interval,  // nothing to answer: a response is a false start
        Counter,   // the counter is on the screen, counting from its onset
        Over,      // the time is up (or the test was stopped)
    };
    Phase GetPhase() const { return m_phase; }

    // What is due at now when nothing is pressed.
    enum class Due {
        Nothing,
        Counter,  // the interval has run out: the counter is to be shown
        Timeout,  // the counter has gone unanswered for 30 s
        End,      // the time is up and no counter is on the screen
    };
    Due DueAt(std::uint32_t now) const;
    // Milliseconds from now until something is due, or the display changes.
    std::uint32_t WaitFrom(std::uint32_t now) const;

    // The counter's first frame is on the screen from onset on.
    void CounterShown(std::uint32_t onset);
    std::uint32_t Onset() const { return m_onset; }
    // The counter has gone unanswered: the trial is a timeout, the next interval runs
    // (after the time is up: the test is over).
    const Trial& TimeOut(std::uint32_t now);
    // A response at the tick at. rtUs: the time from the onset as finely as it was
    // stamped (agreeing with the ticks), resolutionUs its stamps' step; -1: from the ticks. During an interval it
    // is a false start and the interval starts again. Once the time is up the
    // test is over.
    const Trial& Respond(std::uint32_t at, std::int64_t rtUs = -1, int resolutionUs = 1000);
    // The time is up: no more trials.
    void End() { m_phase = Phase::Over; }
    // Ended before its time by the user: kept as stopped, not scored as whole.
    void Stop()
    {
        m_phase = Phase::Over;
        m_stopped = true;
    }
    bool Stopped() const { return m_stopped; }
    bool TimeUp(std::uint32_t now) const { return Since(m_begin, now) >= Length(); }
    std::uint32_t Begun() const { return m_begin; }
    // The whole length, practice minute included, in ms.
    std::uint32_t Length() const;

    // What the counter's place shows now.
    struct Display {
        enum class Kind { Blank, Counter, Result, FalseStart } kind = Kind::Blank;
        int ms = 0;  // the counter's or the result's milliseconds
    };
    Display DisplayAt(std::uint32_t now) const;

    const std::vector<Trial>& Trials() const { return m_trials; }
    // The interval now running (or the last one).
    int IntervalMs() const { return m_intervalMs; }
    Scores GetScores() const { return Score(m_trials, m_test); }

private:
    void NextInterval(std::uint32_t from);
    bool InPractice(std::uint32_t at) const { return m_practice && Since(m_begin, at) < static_cast<std::uint32_t>(kPracticeMs); }
    // Milliseconds from from to now; none where now reads earlier (the clock is held
    // back by the display's lag once a stimulus's display time is known).
    static std::uint32_t Since(std::uint32_t from, std::uint32_t now)
    {
        const auto ms = static_cast<std::int32_t>(now - from);
        return ms > 0 ? static_cast<std::uint32_t>(ms) : 0;
    }

    Test m_test;
    bool m_practice;
    std::uint32_t m_testMs;
    RuntimeRandom m_random;
    Phase m_phase = Phase::Interval;
    bool m_stopped = false;
    std::uint32_t m_begin = 0;
    std::uint32_t m_intervalFrom = 0;  // the running interval began here
    int m_intervalMs = 0;
    std::uint32_t m_onset = 0;
    // What stays on the screen after a trial, until m_shownUntil.
    Display m_shown;
    std::uint32_t m_shownFrom = 0;
    std::vector<Trial> m_trials;
};

}  // namespace pvt
