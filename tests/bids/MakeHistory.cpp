// Writes a known history (kbr_dorin.db in the working folder) for the BIDS export's
// check by the BIDS validator: three runs of the program on different desktops,
// every mode, every verdict, times as finely as each desktop stamps them; a series
// in each run, and the second run excluded; and a PVT-B.
//   bids_fixture --machine N (1, 2 or 3): instead, the history of one of a lab's
// three machines, its participants tested through a protocol: 1 holds participant
// 01's session 1 and 02's session 1; 2 holds 03's session 1 and 01's session 2; 3
// holds 04's unnamed session. Each session has a rating, a series of mode B and a
// short PVT-B.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "history/sqlite/SqliteHistory.h"

using namespace history;

namespace {

// Writes the sessions of one machine. Each gets a rating, twelve mode B answers and three PVT-B
// answers with their series, and is then ended, all on one clock that moves forward from record to
// record. ok gathers the results: after the first refusal the remaining adds are skipped and the
// caller gets false. The values come from the participant, the loop index and the clock, so the
// same machine number gives the same values again.
bool Machine(SqliteHistory& log, int machine)
{
    // Participant 01 appears on machines 1 and 2, in the same group but under different session
    // names.
    const struct {
        int machine;
        const char* participant;
        const char* session;
        int group;
    } sessions[] = {{1, "01", "1", 1}, {1, "02", "1", 2}, {2, "03", "1", 1}, {2, "01", "2", 1}, {3, "04", "", 2}};
    // Each machine starts a day after the one numbered before it, so their sessions do not overlap
    // in time.
    std::int64_t utc = 1'796'911'402'123 + machine * 86'400'000LL;
    bool ok = true;
    for (const auto& s : sessions) {
        if (s.machine != machine)
            continue;
        // Age and sex follow from the participant's number, 01 giving 21 and F, so participant 01
        // is described alike on both machines.
        Session session{0, "X11", "", s.participant, s.session, "Morning battery", s.group,
                        {{"age", std::to_string(20 + std::atoi(s.participant)), "Age in years"},
                         {"sex", std::atoi(s.participant) % 2 ? "F" : "M", "Sex as the participant gave it"}}};
        log.BeginSession(session);
        ok = ok && log.AddRating({utc += 5000, 60, "kss", "kss", 3 + std::atoi(s.participant), 2100}) == Problem::None;
        Series series;
        series.mode = Mode::B;
        for (int i = 0; i < 12; ++i) {
            Answer a;
            a.utcMillis = utc += 3500;
            a.utcOffsetMinutes = 60;
            a.mode = Mode::B;
            // Answers 5 and 11 are green and withheld, which leaves ten red ones with times, from
            // 310000 us at i = 0 to 351070 us at i = 10.
            const bool go = i % 6 != 5;
            a.colour = go ? "red" : "green";
            a.verdict = go ? Verdict::Reaction : Verdict::Withheld;
            a.rawUs = go ? 310'000 + i * 4'107 : -1;
            a.rawMs = go ? a.rawUs / 1000 : -1;
            a.shownMs = go ? a.rawMs - 3 : -1;
            a.waitMs = 2000 + static_cast<int>(utc % 2250);
            a.displayTime = go ? "x11-property" : "drawn";
            a.stampSource = go ? "event" : "timer";
            if (go) {
                series.times.push_back(a.shownMs);
                series.utcMillis = a.utcMillis;
                Summarize(series);
            }
            // The series goes in with the answer that brings its tenth time, at i = 10. At i = 11
            // the size is still 10, and the test of go keeps the series from being handed over a
            // second time.
            ok = ok && log.Add(a, go && series.times.size() == 10 ? &series : nullptr) == Problem::None;
        }
        Series pvt;
        pvt.mode = Mode::Pvt;
        pvt.test = "PVT-B";
        for (int i = 0; i < 3; ++i) {
            Answer a;
            a.utcMillis = utc += 3000;
            a.mode = Mode::Pvt;
            a.test = "PVT-B";
            a.colour = "red";
            a.verdict = i == 2 ? Verdict::Lapse : Verdict::Reaction;
            a.rawUs = i == 2 ? 401'000 : 268'000 + i * 10'000;
            a.rawMs = a.shownMs = a.rawUs / 1000;
            a.waitMs = 1000 + static_cast<int>(utc % 3001);
            a.displayTime = "x11-property";
            a.stampSource = "event";
            // PVT-B answers go in without a series; the series of 268, 278 and 401 ms follows once
            // through AddSeries, with the lapse among its times.
            ok = ok && log.Add(a, nullptr) == Problem::None;
            pvt.times.push_back(a.shownMs);
        }
        pvt.utcMillis = utc;
        Summarize(pvt);
        ok = ok && log.AddSeries(pvt) == Problem::None;
        ok = ok && log.EndSession(false, utc, 60) == Problem::None;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    Problem problem;
    auto log = SqliteHistory::OpenForWriting(kDatabaseName, &problem);
    if (!log) {
        std::fprintf(stderr, "bids_fixture: cannot write %s\n", kDatabaseName);
        return 1;
    }
    // Exactly two arguments, the first of them --machine, choose one machine's history; any other
    // command line gets the history of the three runs below.
    if (argc == 3 && std::strcmp(argv[1], "--machine") == 0) {
        if (!Machine(*log, std::atoi(argv[2]))) {
            std::fprintf(stderr, "bids_fixture: an answer was not kept\n");
            return 1;
        }
        return 0;
    }
    std::int64_t utc = 1'796'911'402'123;  // 2026-12-10T14:03:22.123Z
    // Adds one answer, 3.5 s after the one before. A negative rawUs means there is no time and
    // becomes -1 in milliseconds. Where a series is given, its times and summary are brought up to
    // date before the answer is added, and it is handed over with its tenth time.
    auto add = [&](Mode mode, const char* colour, Verdict verdict, int rawUs, const char* onset, int resolutionUs,
                   const char* flags, Series* series = nullptr) {
        Answer a;
        a.utcMillis = utc += 3500;
        a.utcOffsetMinutes = 60;
        a.mode = mode;
        a.colour = colour;
        a.verdict = verdict;
        a.rawUs = rawUs;
        a.rawMs = rawUs < 0 ? -1 : rawUs / 1000;
        // A mistake keeps its raw time but shows none: 298004 us gives rawMs 298 and shownMs -1,
        // while a reaction of 240000 us gives 240 and 236.
        a.shownMs = verdict == Verdict::Reaction ? a.rawMs - 4 : -1;
        a.resolutionUs = resolutionUs;
        a.waitMs = 2000 + static_cast<int>(utc % 2250);
        a.displayTime = onset;
        a.stampSource = verdict == Verdict::FalseStart ? "none" : verdict == Verdict::Withheld ? "timer" : "event";
        // Only answers timed to the microsecond carry a refresh period, here 16667 us or about 60
        // Hz; the others have 0.
        a.refreshUs = resolutionUs == 1 ? 16'667 : 0;
        a.presentationFlags = flags;
        if (series) {
            series->times.push_back(a.shownMs);
            series->utcMillis = a.utcMillis;
            Summarize(*series);
        }
        return log->Add(a, series && series->times.size() == 10 ? series : nullptr) == Problem::None;
    };
    bool ok = true;
    const struct {
        Session session;
        const char* onset;
        int resolutionUs;
        const char* flags;
    } runs[] = {{{0, "X11", ""}, "x11-property", 1000, ""},
                {{0, "Wayland", "weston"}, "wayland-presentation", 1, ""},
                {{0, "X11", "Mutter (Muffin)"}, "wm-drawn", 1000, ""}};
    for (const auto& run : runs) {
        log->BeginSession(run.session);
        Series series;
        // Ten reactions, since the tenth completes the series; the answers after the loop pass no
        // series and leave it as it is.
        for (int i = 0; i < 10; ++i)
            ok = ok && add(Mode::A, "black", Verdict::Reaction, 240'000 + i * 7'391, run.onset, run.resolutionUs, run.flags,
                           &series);
        ok = ok && add(Mode::A, "", Verdict::FalseStart, -1, "none", 1000, "");
        ok = ok && add(Mode::B, "red", Verdict::Reaction, 330'125, run.onset, run.resolutionUs, run.flags);
        ok = ok && add(Mode::B, "green", Verdict::Withheld, -1, "drawn", 1000, "");
        ok = ok && add(Mode::B, "green", Verdict::Mistake, 298'004, run.onset, run.resolutionUs, run.flags);
        ok = ok && add(Mode::C, "yellow", Verdict::Reaction, 402'777, run.onset, run.resolutionUs, run.flags);
        ok = ok && add(Mode::C, "blue", Verdict::Mistake, 388'000, run.onset, run.resolutionUs, run.flags);
    }
    // A PVT-B in a run of its own: a response, a lapse, a false start, a timeout.
    log->BeginSession({0, "X11", ""});
    Series pvt;
    pvt.mode = Mode::Pvt;
    pvt.test = "PVT-B";
    const struct {
        Verdict verdict;
        int rawUs;
    } trials[] = {{Verdict::Reaction, 287'000}, {Verdict::Lapse, 402'000}, {Verdict::FalseStart, -1},
                  {Verdict::Timeout, -1}};
    for (const auto& t : trials) {
        Answer a;
        a.utcMillis = utc += 3000;
        a.mode = Mode::Pvt;
        a.test = "PVT-B";
        a.verdict = t.verdict;
        a.colour = t.verdict == Verdict::FalseStart ? "" : "red";
        a.rawUs = t.rawUs;
        a.rawMs = a.shownMs = t.rawUs < 0 ? -1 : t.rawUs / 1000;
        a.waitMs = 1000 + static_cast<int>(utc % 3001);
        a.displayTime = t.verdict == Verdict::FalseStart ? "none" : "x11-property";
        a.stampSource = t.verdict == Verdict::FalseStart ? "none" : t.verdict == Verdict::Timeout ? "timer" : "event";
        ok = ok && log->Add(a, nullptr) == Problem::None;
        // The false start and the timeout have -1 here, so the series holds two times from four
        // trials, 287 and 402 ms.
        if (a.shownMs >= 0)
            pvt.times.push_back(a.shownMs);
    }
    pvt.utcMillis = utc;
    Summarize(pvt);
    ok = ok && log->AddSeries(pvt) == Problem::None;
    // The runs are begun in the order of their table, so in a database that started empty session
    // 2 is the Wayland run.
    ok = ok && log->Exclude(SqliteHistory::Unit::Session, 2, true) == Problem::None;
    if (!ok) {
        std::fprintf(stderr, "bids_fixture: an answer was not kept\n");
        return 1;
    }
    return 0;
}
