// The markers' words: each marker is one line, an event's name and then its fields
// as name=value, separated by single spaces; no value holds a space, an '=' or a
// quote, so a lab splits it without a JSON parser. docs/lsl.md lists them all:
//
//   session_start version=2.8.0
//   series_start mode=B
//   onset mode=B colour=red wait_ms=2731
//   press mode=B verdict=reaction rt_us=251437 key=space
//   withheld mode=B colour=green
//   series_end mode=B complete=1 average_ms=260.4 best_ms=231 record=session
//   pvt_start test=PVT-B practice=0
//   timeout mode=P
//   pvt_end test=PVT-B stopped=0
//   session_end
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/Mode.h"
#include "history/HistoryLog.h"

namespace markers::words {

// The vocabulary, as the stream's description lists it: each event's name.
const std::vector<std::string>& Events();

std::string SessionStart(const std::string& version);
std::string SessionEnd();
std::string SeriesStart(Mode mode);
// record: "total", "session" or "none".
std::string SeriesEnd(Mode mode, double averageMs, int bestMs, const char* record);
// A series left before its end (complete=0).
std::string SeriesLeft(Mode mode);
// colour: of the square, as the history names it; hand: mode C's ("left", "right").
std::string Onset(Mode mode, const std::string& colour, int waitMs);
// A key or button that answered: verdict as judged, rtUs the time measured (none for
// a false start), input as InputName names it.
std::string Press(Mode mode, history::Verdict verdict, std::optional<std::int64_t> rtUs, const std::string& input);
// Mode B's green square left alone for its second.
std::string Withheld(Mode mode, const std::string& colour);
// The PVT's counter left running to its end.
std::string Timeout(Mode mode);
// practice: its first minute is for practice (not scored).
std::string PvtStart(const std::string& test, bool practice);
std::string PvtEnd(const std::string& test, bool stopped);

// A key by its virtual-key code ("space", "a", "5", "num5", "enter", "vk_1b"), or a
// mouse button ("button_left", "button_right").
std::string KeyName(unsigned virtualKey);
std::string ButtonName(bool left);

// The fields of a marker's text: its event and each name=value.
struct Parsed {
    std::string event;
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string* Field(const std::string& name) const;
};
std::optional<Parsed> Parse(const std::string& text);

}  // namespace markers::words
