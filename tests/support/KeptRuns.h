// Runs of the program kept in the history of the test's folder, for the tests of
// what is read back from it (the measures, the session table, the History window).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryLog.h"

namespace kept {

constexpr std::int64_t kNow = 1'796'911'402'123;  // 2026-12-10T14:03:22.123Z
constexpr std::int64_t kDay = 24LL * 3600 * 1000;

struct Given {
    Mode mode;
    const char* colour;
    history::Verdict verdict;
    int ms;  // -1: none measured
};

// Keeps the answers as one run of the program, the first of them at utc, 3 s apart;
// with seriesAtTheEnd every tenth reaction ends a series of the ten; participant: a
// study's participant's run, "" one of a person training alone.
void KeepRun(std::int64_t utc, const std::vector<Given>& answers, bool seriesAtTheEnd = false,
             const char* participant = "");

// Keeps each session as a run of the program in the history at path: one answer of
// 250 ms, a minute after the one before, and, where rated, a rating (KSS 5) for a
// study's participant.
void KeepSessions(const std::string& path, const std::vector<history::Session>& sessions, bool rated = true);

// Two runs: a day ago two series of mode A (200..290 and 300..390 ms) and a false
// start of no series yet; now a hit (300 ms) and a commission (250 ms) of mode B.
// The second series and the second session are marked as excluded.
void KeepMarkedRuns();

inline Given A(int ms)
{
    return {Mode::A, "black", history::Verdict::Reaction, ms};
}
inline const Given kFalseStart = {Mode::A, "", history::Verdict::FalseStart, -1};

}  // namespace kept
