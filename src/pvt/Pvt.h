// The psychomotor vigilance test: its two published forms, how each trial is
// judged and how a test is scored.
//
// The PVT (10 minutes, intervals of 2 to 10 s, lapses from 500 ms) and its brief
// form PVT-B (3 minutes, 1 to 4 s, lapses from 355 ms): a red millisecond counter
// appears after a random interval and counts up until the response, which stops it.
// Scores as defined by Basner & Dinges (2011): a response sooner than 100 ms after
// the onset, or with no counter on the screen, is a false start; no response within
// 30 s ends the trial as a timeout, which is a lapse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvt {

enum class Test { Pvt, PvtB };

struct Rules {
    const char* name;  // "PVT", "PVT-B"
    int minutes;
    int shortestIntervalMs, longestIntervalMs;  // the random interval, both ends included
    int lapseMs;                                // a response this slow or slower is a lapse
};
const Rules& RulesOf(Test test);
// The test of its minutes (3: PVT-B, 10: PVT); false for any other.
bool TestOfMinutes(int minutes, Test* test);
// The test of its name ("PVT", "PVT-B", as the history keeps it); false for any other.
bool TestOfName(const std::string& name, Test* test);

constexpr int kFalseStartMs = 100;       // a response sooner than this is anticipated
constexpr int kTimeoutMs = 30'000;       // a counter not answered by then ends
constexpr int kFeedbackMs = 1000;        // the stopped counter stays this long
constexpr int kPracticeMs = 60'000;      // the first minute, when it is not scored

enum class Verdict { Reaction, Lapse, FalseStart, Timeout };

struct Trial {
    int intervalMs = 0;        // the random interval before the counter (the one a false start cut short)
    Verdict verdict = Verdict::Reaction;
    std::int64_t rtUs = -1;    // from the counter's onset to the response; -1: none (no counter, a timeout)
    bool practice = false;     // in the unscored first minute
    int resolutionUs = 1000;   // the step of the coarser of the two stamps behind rtUs
};

// The verdict of a response rtUs after the counter's onset.
Verdict Judge(std::int64_t rtUs, Test test);

struct Scores {
    int stimuli = 0;            // counters shown and not anticipated: responses and timeouts
    int responses = 0;          // valid responses (100 ms and slower), lapses among them
    double medianMs = 0.0;      // of the valid responses
    double meanMs = 0.0;
    double meanSpeed = 0.0;     // mean of 1/RT, per second
    int lapses = 0;             // slow responses and timeouts
    int falseStarts = 0;
    int timeouts = 0;
    double fastest10Ms = 0.0;   // mean RT of the fastest tenth of the valid responses
    double slowest10Speed = 0.0;  // mean 1/RT of the slowest tenth, per second
    double performance = 1.0;   // 1 - (lapses + false starts) / (stimuli + false starts)
};

// The scores of a test's trials; practice trials are left out.
Scores Score(const std::vector<Trial>& trials, Test test);

// How many of n responses make a tenth: n / 10 rounded to the nearest, at least one.
int Tenth(int n);

}  // namespace pvt
