/*
 * Builds the marker lines and takes them apart again. Each builder starts with a name from Events
 * and appends its fields in a fixed order; text from callers goes through Value first, so it
 * cannot break the splitting at spaces and '='. Parse reverses this into a Parsed, whose Field
 * looks up values by name. Nothing is kept between calls but the constant event list.
 */
#include "markers/Vocabulary.h"

#include <cstdio>

namespace markers::words {

namespace {

std::string ModeField(Mode mode)
{
    return "mode=" + NameOf(mode);
}

// The verdict as one word.
const char* VerdictWord(history::Verdict verdict)
{
    // There is no default case, so a compiler can warn when a new verdict has no word here; a
    // value outside the enumerators falls through to "reaction".
    switch (verdict) {
    case history::Verdict::Reaction: return "reaction";
    case history::Verdict::Mistake: return "mistake";
    case history::Verdict::FalseStart: return "false_start";
    case history::Verdict::Withheld: return "withheld";
    case history::Verdict::Lapse: return "lapse";
    case history::Verdict::Timeout: return "timeout";
    }
    return "reaction";
}

// A value as a field may hold it: spaces, '=' and quotes become '_'.
std::string Value(std::string text)
{
    for (char& c : text)
        if (c == ' ' || c == '=' || c == '"' || c == '\'' || c == '\t' || c == '\n' || c == '\r')
            c = '_';
    // An empty value would leave a field such as "colour=", which Parse rejects.
    return text.empty() ? "_" : text;
}

}  // namespace

// These names must match the first words written by the builders below. Both SeriesEnd and
// SeriesLeft use "series_end" and differ in complete. The list is built on the first call, and the
// returned reference stays valid from then on.
const std::vector<std::string>& Events()
{
    static const std::vector<std::string> events = {"session_start", "session_end", "series_start", "series_end",
                                                    "onset",         "press",       "withheld",     "timeout",
                                                    "pvt_start",     "pvt_end"};
    return events;
}

std::string SessionStart(const std::string& version)
{
    return "session_start version=" + Value(version);
}

std::string SessionEnd()
{
    return "session_end";
}

std::string SeriesStart(Mode mode)
{
    return "series_start " + ModeField(mode);
}

// The average keeps one decimal, so 260.44 becomes 260.4. record is inserted as it stands, without
// Value, and so must already be a single word.
std::string SeriesEnd(Mode mode, double averageMs, int bestMs, const char* record)
{
    char average[32];
    std::snprintf(average, sizeof average, "%.1f", averageMs);
    return "series_end " + ModeField(mode) + " complete=1 average_ms=" + average + " best_ms=" + std::to_string(bestMs) +
           " record=" + record;
}

std::string SeriesLeft(Mode mode)
{
    return "series_end " + ModeField(mode) + " complete=0";
}

std::string Onset(Mode mode, const std::string& colour, int waitMs)
{
    std::string text = "onset " + ModeField(mode);
    if (mode != Mode::Pvt)
        text += " colour=" + Value(colour);
    // The hand follows from the colour as passed in, before Value: "yellow" gives left, every
    // other colour right.
    if (mode == Mode::C)
        text += std::string(" hand=") + (colour == "yellow" ? "left" : "right");
    return text + " wait_ms=" + std::to_string(waitMs);
}

std::string Press(Mode mode, history::Verdict verdict, std::optional<std::int64_t> rtUs, const std::string& input)
{
    std::string text = "press " + ModeField(mode) + " verdict=" + VerdictWord(verdict);
    // Tests for presence, not for zero: a measured 0 is still written as rt_us=0, while nullopt
    // leaves the field out.
    if (rtUs)
        text += " rt_us=" + std::to_string(*rtUs);
    return text + " key=" + Value(input);
}

std::string Withheld(Mode mode, const std::string& colour)
{
    return "withheld " + ModeField(mode) + " colour=" + Value(colour);
}

std::string Timeout(Mode mode)
{
    return "timeout " + ModeField(mode);
}

std::string PvtStart(const std::string& test, bool practice)
{
    return "pvt_start test=" + Value(test) + " practice=" + (practice ? "1" : "0");
}

std::string PvtEnd(const std::string& test, bool stopped)
{
    return "pvt_end test=" + Value(test) + " stopped=" + (stopped ? "1" : "0");
}

// Digit and letter codes equal their ASCII characters, so 0x41 gives "a". Keypad digits count from
// 0x60: 0x65 gives "num5", distinct from the "5" of the main row.
std::string KeyName(unsigned vk)
{
    if ((vk >= '0' && vk <= '9'))
        return std::string(1, static_cast<char>(vk));
    if (vk >= 'A' && vk <= 'Z')
        return std::string(1, static_cast<char>(vk - 'A' + 'a'));
    if (vk >= 0x60 && vk <= 0x69)  // the keypad's digits
        return "num" + std::to_string(vk - 0x60);
    switch (vk) {
    case 0x08: return "backspace";
    case 0x09: return "tab";
    case 0x0D: return "enter";
    case 0x10: return "shift";
    case 0x11: return "ctrl";
    case 0x12: return "alt";
    case 0x1B: return "escape";
    case 0x20: return "space";
    case 0x25: return "left";
    case 0x26: return "up";
    case 0x27: return "right";
    case 0x28: return "down";
    default: break;
    }
    // Other codes are written in hex: 0x70 becomes "vk_70". The mask limits this to four digits,
    // which fit the buffer.
    char name[16];
    std::snprintf(name, sizeof name, "vk_%02x", vk & 0xFFFFu);
    return name;
}

std::string ButtonName(bool left)
{
    return left ? "button_left" : "button_right";
}

// Returns the first match if a name occurs twice, and nullptr if it is absent. The pointer leads
// into fields, so it lasts only as long as this Parsed and its unchanged vector.
const std::string* Parsed::Field(const std::string& name) const
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return &value;
    return nullptr;
}

// Strict about form but not about vocabulary: an unknown event or field name is accepted, while an
// empty text or one malformed field rejects the whole line.
std::optional<Parsed> Parse(const std::string& text)
{
    Parsed parsed;
    std::size_t at = text.find(' ');
    parsed.event = text.substr(0, at);
    if (parsed.event.empty())
        return std::nullopt;
    while (at != std::string::npos) {
        const std::size_t from = at + 1;
        // at moves on to the next space, or to npos at the last field, which ends the loop. A
        // doubled or trailing space yields an empty field and is rejected below.
        at = text.find(' ', from);
        const std::string field = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        const std::size_t equals = field.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == field.size())
            return std::nullopt;
        parsed.fields.emplace_back(field.substr(0, equals), field.substr(equals + 1));
    }
    return parsed;
}

}  // namespace markers::words
