// The test's own recorder of the marker stream (tests/lsl/MarkerInlet.cpp), started
// beside the program, and what it received. Only inside scripts/lsl-sandbox.sh.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "ProgramTest.h"
#include "markers/Vocabulary.h"

namespace lsltest {

namespace words = markers::words;

inline bool InTheSandbox()
{
    const char* sandbox = ::getenv("KBR_LSL_SANDBOX");
    return sandbox && std::string(sandbox) == "inside" && ::getenv("LSLAPICFG");
}

struct Received {
    double stamp = 0;    // the marker's time stamp, s
    double arrival = 0;  // when the inlet had it, s
    words::Parsed marker;
};

// What the inlet printed: the stream's source id, what it says of its clock, and
// the markers in order.
struct InletOutput {
    std::string sourceId;
    std::string clock;
    std::vector<Received> markers;
};

inline InletOutput ReadInlet(const fs::path& file)
{
    InletOutput out;
    std::istringstream lines(Read(file));
    std::string line;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;  // liblsl's own log
        if (line.compare(0, tab, "source_id") == 0) {
            out.sourceId = line.substr(tab + 1);
            continue;
        }
        if (line.compare(0, tab, "clock") == 0) {
            out.clock = line.substr(tab + 1);
            continue;
        }
        const auto tab2 = line.find('\t', tab + 1);
        char* end = nullptr;
        Received r;
        r.stamp = std::strtod(line.c_str(), &end);
        if (tab2 == std::string::npos || end != line.c_str() + tab)
            continue;
        r.arrival = std::strtod(line.c_str() + tab + 1, nullptr);
        const auto parsed = words::Parse(line.substr(tab2 + 1));
        if (!parsed)
            continue;
        r.marker = *parsed;
        out.markers.push_back(std::move(r));
    }
    return out;
}

// The inlet, started in dir: it prints to out (see ReadInlet); leaveAfter: the
// markers it takes before it goes away (none: it stays to the session's end).
inline pid_t StartMarkerInlet(const fs::path& dir, const std::string& display, const fs::path& out,
                              const char* leaveAfter = nullptr)
{
    std::vector<const char*> argv = {KBR_MARKER_INLET, "--find", "90", "--quiet", "60"};
    if (leaveAfter) {
        argv.push_back("--leave-after");
        argv.push_back(leaveAfter);
    }
    argv.push_back(nullptr);
    return Spawn(dir, display, argv, {}, Limits{false, out.string()});
}

// The events of the markers received, in order.
inline std::vector<std::string> Events(const InletOutput& out)
{
    std::vector<std::string> events;
    for (const Received& r : out.markers)
        events.push_back(r.marker.event);
    return events;
}

// The events of a run: first, an onset and a press for each of answers, then last.
inline std::vector<std::string> EventsOfAnswers(std::vector<std::string> first, int answers,
                                                const std::vector<std::string>& last)
{
    for (int i = 0; i < answers; ++i) {
        first.push_back("onset");
        first.push_back("press");
    }
    first.insert(first.end(), last.begin(), last.end());
    return first;
}

inline std::string Field(const Received& r, const char* name)
{
    const std::string* value = r.marker.Field(name);
    return value ? *value : std::string();
}

}  // namespace lsltest

