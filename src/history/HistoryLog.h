// The history: every answer and every finished series, kept for good so that a
// person can see their progress. The view hands each entry over; where and how it
// is kept is the implementation's (see sqlite/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/Mode.h"

namespace history {

// Lapse and Timeout: the PVT's (a response of its lapse time or slower; no response
// within 30 s). A reaction of the PVT is a response faster than its lapse time.
enum class Verdict { Reaction, Mistake, FalseStart, Withheld, Lapse, Timeout };

// The words for a verdict in the log and in its export; Parse gives false for
// anything else.
const char* VerdictName(Verdict verdict);
bool ParseVerdict(const std::string& name, Verdict* verdict);

struct Answer {
    std::int64_t utcMillis = 0;  // since the epoch
    int utcOffsetMinutes = 0;    // of the local time then
    Mode mode = Mode::A;         // Mode::Pvt: a trial of the PVT
    std::string colour;          // of the square: black, red, green, yellow, blue; empty for a false start
    Verdict verdict = Verdict::Reaction;
    int shownMs = -1;            // the time on the screen; -1 where none was shown
    int rawMs = -1;              // measured, before the correction; -1 where nothing was measured
    std::int64_t rawUs = -1;     // the same in microseconds, as finely as the system stamped the
    int resolutionUs = 1000;     // two moments: their coarser stamp's step (1000: whole ms)
    int refreshUs = 0;           // the display's refresh interval then; 0 where it was not said
    std::string presentationFlags;  // what a Wayland compositor said of the square's presentation
    int waitMs = 0;              // the random wait before the square
    char language = 'E';
    std::string displayTime;     // how the square's onset was taken
    std::string stampSource;     // what the answer's moment came from
    std::string test;            // a PVT trial's test: "PVT" or "PVT-B"; empty for the other modes
    bool practice = false;       // a PVT trial of the unscored first minute
};

// What a study's protocol asked of its participant: a column of participants.tsv.
struct ParticipantValue {
    std::string name;         // "age", "sex", ...
    std::string value;
    std::string description;  // the column's, as the protocol gave it
    bool operator==(const ParticipantValue&) const = default;
};

// One run of the program, from its start to its end, and the desktop it ran on:
// how its times were taken depends on both. In a study, the run is a session of
// a participant's, perhaps taken through a protocol.
struct Session {
    std::int64_t id = 0;     // 0: not known (answers kept before sessions were)
    std::string desktop;     // "X11", "Wayland", "Windows" or "Wine"
    std::string compositor;  // what composed the screen, by its own name; empty where nothing did
    std::string participant = {};  // the participant's label; empty: none (a person training alone)
    std::string label = {};        // the session's label; empty: none
    std::string protocol = {};     // the protocol's name; empty: none
    int group = 0;                 // the participant's group in the protocol; 0: none
    // What the protocol asked of the participant (age, sex, ...), by its columns' names.
    std::vector<ParticipantValue> values = {};
    // What tells this run from every other, in any history (32 hex digits); empty
    // where not known (the answers kept before sessions were).
    std::string identity = {};
};

// A rating the participant gave in a protocol: the Karolinska Sleepiness Scale
// ("kss", 1-9) or a scale of 0-10 ("0-10") with a name of the protocol's.
struct Rating {
    std::int64_t utcMillis = 0;
    int utcOffsetMinutes = 0;
    std::string name;   // "kss", "alertness", ...
    std::string scale;  // "kss" or "0-10"
    int value = 0;
    int rtMs = -1;      // from the question's showing to the answer; -1: not known
};

// A rating as it was kept, with its session's id.
struct KeptRating {
    std::int64_t session = 0;
    Rating rating;
};

// An answer as it was kept, with its number in the history and its session.
struct StoredAnswer {
    std::int64_t id = 0;
    Answer answer;
    Session session;
    std::int64_t series = 0;  // the series it was played in; 0: none ended after it
    bool excluded = false;    // its session or series was marked as excluded
    bool seriesExcluded = false;  // its series itself was
    bool seriesStopped = false;   // its series is a PVT stopped before its time
};

// Which answers to read: of one mode (none: every mode), of one session (0: any;
// kNoSession: none),
// kept from fromMillis (UTC, inclusive) until toMillis (exclusive); excludedToo:
// those of excluded sessions and series as well; bySession: each run's answers
// together.
struct AnswerQuery {
    static constexpr std::int64_t kEver = INT64_MIN, kNever = INT64_MAX;
    static constexpr std::int64_t kNoSession = -1;  // as session: those kept before sessions were
    std::optional<Mode> mode;
    std::int64_t session = 0;
    std::int64_t fromMillis = kEver, toMillis = kNever;
    bool excludedToo = true;
    bool bySession = false;  // in the order of session and mode, then as kept; else as kept
};

// A session as it was kept: when it began and whether it is excluded.
struct KeptSession {
    Session session;
    std::int64_t utcMillis = 0;
    int utcOffsetMinutes = 0;
    bool excluded = false;
    bool endedEarly = false;  // its protocol was ended before its last step
};

struct Series {
    std::int64_t utcMillis = 0;
    int utcOffsetMinutes = 0;
    Mode mode = Mode::A;
    std::vector<int> times;  // the ten, in order
    double average = 0.0;
    double median = 0.0;
    double sd = 0.0;         // sample standard deviation
    int best = 0;
    bool sessionRecord = false;
    bool totalRecord = false;
    // A PVT (Mode::Pvt): its test, "PVT" or "PVT-B", and whether it was stopped before
    // its time; times are then its valid responses' times.
    std::string test;
    bool stopped = false;
};

// Fills in average, median, sd and best from times.
void Summarize(Series& series);

// Why the history stopped; None while it works.
// Link: the database's name is a link that is not followed (the records files'
// rule: only a link the user alone could have made); NotAFile: a folder or the like
// stands under its name.
enum class Problem { None, Locked, ReadOnly, Full, Corrupt, Newer, Link, NotAFile, Other };

class Log {
public:
    virtual ~Log() = default;
    // Keeps the answer and, when it ended one, its series, together or not at all.
    // A problem stops the log: later calls do nothing and give None. Locked alone
    // does not: the database is held by another program, and a later call may find
    // it free.
    virtual Problem Add(const Answer& answer, const Series* series) = 0;
    // Keeps a series that ended after its last answer was kept (a PVT ends on time).
    virtual Problem AddSeries(const Series& series) = 0;
    // A setting kept with the history (none where it was never set, or where this
    // log keeps none), and keeping one.
    virtual std::optional<std::string> Setting(const std::string& /*name*/) { return std::nullopt; }
    virtual Problem SetSetting(const std::string& /*name*/, const std::string& /*value*/) { return Problem::None; }
    // The desktop of this run: every answer added from now on is kept as given in
    // it (its id is the log's to give).
    virtual void BeginSession(const Session& session) = 0;
    // Keeps a rating in this run's session.
    virtual Problem AddRating(const Rating& /*rating*/) { return Problem::None; }
    // Keeps this run's session, a participant's, even if nothing was answered in it
    // (as begun at utcMillis then), marked as ended before its protocol's last step
    // where it was. A person training alone leaves a session only by answering.
    virtual Problem EndSession(bool /*endedEarly*/, std::int64_t /*utcMillis*/, int /*utcOffsetMinutes*/)
    {
        return Problem::None;
    }
};

}  // namespace history
