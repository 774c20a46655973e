/*
 * Turns kept answers, handed over one at a time, into BIDS tables and JSON sidecars, pushed
 * through a Sink that has one file open at a time. DatasetWriter::Add opens a run's table when the
 * session or mode changes and appends a row; EndRun closes it and then writes the sidecar from the
 * timing tallied on the way. NextRun names the runs and notes whose they are, and Finish builds
 * the closing tables from those notes. The flag m_ok is shared by all the writing: once false,
 * nothing more reaches the sink. Dataset drives the same writer into memory.
 */
#include "history/bids/Bids.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <string_view>
#include <utility>

#include "history/Csv.h"
#include "history/Timing.h"
#include "history/chart/ChartModel.h"

namespace history::bids {

namespace {

// Stands in a cell for a value that is missing or does not apply, so that no such cell is left
// empty.
constexpr const char* kNone = "n/a";

// A JSON string, quoted and escaped.
std::string Json(const std::string& text)
{
    // The quotes are part of the result, so callers put it into the JSON as it is. Bytes from 0x80
    // up pass through unchanged, which keeps UTF-8 text whole.
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            // Without the cast, a platform with signed char would see bytes from 0x80 up as
            // negative, below 0x20, and escape the pieces of every non-ASCII letter as control
            // characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// A TSV field: tabs and line breaks would break the table; empty is "n/a".
std::string Field(const std::string& text)
{
    if (text.empty())
        return kNone;
    // One character gives one space, so a carriage return with a line feed becomes two spaces and
    // the length never changes.
    std::string out;
    for (const char c : text)
        out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    return out;
}

// Microseconds as seconds with a fixed number of decimals: 312480 with 6 gives 0.312480. Callers
// that hold milliseconds multiply by 1000LL, which makes the product 64 bits wide, and ask for 3:
// 250 ms gives 0.250.
std::string Seconds(std::int64_t micros, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(micros) / 1e6);
    return text;
}

// The text goes into the sidecar as TaskDescription. Mode A has no case of its own and takes the
// default.
const char* TaskDescription(Mode mode)
{
    switch (mode) {
    case Mode::B: return "Go/no-go: a red square is answered with any key or button as fast as possible; a green square "
                         "is left alone for 1 s.";
    case Mode::C: return "Two-choice: a yellow square is answered with the left hand (S, Z, keypad 2 or 5, left button), "
                         "a blue one with the right hand (L, X, keypad 3 or 6, right button).";
    case Mode::Pvt: return "Psychomotor vigilance test (PVT of 10 minutes, intervals 2-10 s, lapses from 500 ms; or PVT-B "
                           "of 3 minutes, intervals 1-4 s, lapses from 355 ms; see the test column): a red millisecond "
                           "counter appears after a random interval and is stopped with any key or button.";
    default: return "Simple reaction: a black square is answered with any key or button as fast as possible.";
    }
}

// The header line of a run's table. The order must be that of the fields in Row, and the names
// must be the keys in Sidecar's JSON: a column added, moved or renamed here needs the same change
// in both, as nothing checks that they agree.
const char* kColumns[] = {"trial",          "utc",          "stimulus",        "verdict",
                          "response_time",  "shown_time",   "wait_time",       "stamp_resolution",
                          "onset_method",   "press_stamp",  "refresh_interval", "presentation_flags",
                          "language",       "series",       "excluded",        "test",
                          "practice",       "stopped"};

// series: the series' number in its run, 0 for answers that ended no series.
std::string Row(int trial, const StoredAnswer& row, int series)
{
    const Answer& a = row.answer;
    // A square left alone, or a counter that ran out, was never pressed: the time
    // the history keeps for it is its wait, no response.
    const bool timed = a.rawUs >= 0 && a.verdict != Verdict::Withheld && a.verdict != Verdict::Timeout;
    // One entry per name in kColumns, in the same order. The response time and the resolution of
    // its stamps hang on the same condition, so they are given together or are both n/a. Practice
    // and stopped are 0 or 1 for the PVT alone; for the other modes they are n/a rather than 0,
    // since the question does not arise.
    const std::string fields[] = {
        std::to_string(trial),
        IsoUtc(a.utcMillis),
        Field(a.colour),
        Field(VerdictName(a.verdict)),
        timed ? Seconds(a.rawUs, 6) : kNone,
        a.shownMs >= 0 ? Seconds(a.shownMs * 1000LL, 3) : kNone,
        Seconds(a.waitMs * 1000LL, 3),
        timed ? Seconds(a.resolutionUs, 6) : kNone,
        Field(a.displayTime),
        Field(a.stampSource),
        a.refreshUs > 0 ? Seconds(a.refreshUs, 6) : kNone,
        Field(a.presentationFlags),
        std::string(1, a.language),
        series > 0 ? std::to_string(series) : kNone,
        row.excluded ? "1" : "0",
        Field(a.test),
        a.mode == Mode::Pvt ? (a.practice ? "1" : "0") : kNone,
        a.mode == Mode::Pvt ? (row.seriesStopped ? "1" : "0") : kNone,
    };
    // An empty line marks the first field, which needs no tab before it. This holds because the
    // first field is the trial number, which is never empty.
    std::string line;
    for (const auto& f : fields)
        line += (line.empty() ? "" : "\t") + f;
    return line + "\n";
}

// The PVT's stimulus is a counter, not a square: its sidecar says so (the values
// of the columns, "square" among them, stay as they are).
std::string ForTask(std::string text, Mode mode)
{
    if (mode != Mode::Pvt)
        return text;
    // Each left-hand phrase has to match the sidecar's wording letter for letter; one reworded
    // there and not here is simply not found, and the PVT's sidecar goes on speaking of a square.
    // Whole phrases are used, not the bare word, so that texts such as "a green square" stay.
    const std::pair<const char*, const char*> phrases[] = {
        {"Colour of the square", "Colour of the counter"},
        {"no square was shown", "no counter was shown"},
        {"the moment the square was on the screen", "the moment the counter was on the screen"},
        {"The wait before the square.", "The wait before the counter."},
        {"How the square's onset was taken", "How the counter's onset was taken"},
        {"a stamp before the square", "a stamp before the counter"},
        {"answered as the square called for", "answered as the counter called for"},
        {"the square timed by", "the counter timed by"},
    };
    // The search goes on from the place just replaced. It ends because no replacement contains the
    // phrase it stands for; a new pair must keep to that, or the loop would find its own output
    // for ever.
    for (const auto& [square, counter] : phrases)
        for (auto at = text.find(square); at != std::string::npos; at = text.find(square, at))
            text.replace(at, std::string_view(square).size(), counter);
    return text;
}

// The identity of a run's session, where it has one; the answers kept before
// sessions were are one run per task, known by their first answer's moment.
std::string IdentityOf(const Session& session, std::int64_t firstUtcMillis)
{
    if (!session.identity.empty())
        return session.identity;
    // The moment fills the first 16 hex digits and zeros the other 16: a first answer at 1000 ms
    // gives digits ending in 3e8, then sixteen zeros. The 32 digits and the terminating zero fit
    // in the 40 characters. The same first answer gives the same identity at each export.
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(firstUtcMillis), 0ULL);
    return text;
}

// The line of a sidecar that says which run of which history it describes.
std::string IdentityLine(const std::string& identity)
{
    // Ends in a comma, so another key must follow it in the object. The sidecars of the answers'
    // runs and of the ratings' runs both take their line from here, which keeps the key and its
    // form alike.
    return "  \"" + std::string(kIdentityKey) + "\": " + Json(identity) + ",\n";
}

// Puts the JSON together by hand: the lines up to the column descriptions each end in a comma, and
// the raw string at the end brings the closing brace. Text that varies goes through Json, so
// quotes or line breaks in it cannot break the object.
std::string Sidecar(Mode mode, const Session& session, const TimingTally& timing, const std::string& identity)
{
    const char* task = TaskOf(mode);
    std::string how = "Not known: these answers were kept before the program noted its sessions.";
    // The tally stays at zero for answers without a session, because Add leaves those out of it;
    // the sentence above is then kept.
    if (timing.timed > 0) {
        const chart::TimingWords words = chart::DescribeTiming(timing, 'E');
        how = words.how + (words.warning.empty() ? "" : " " + words.warning);
    }
    std::string json = "{\n";
    json += "  \"TaskName\": " + Json(task) + ",\n";
    json += "  \"TaskDescription\": " + Json(TaskDescription(mode)) + ",\n";
    json += "  \"Instructions\": " +
            Json(mode == Mode::Pvt ? "A red counter appears at random moments. As soon as you see it, push any key or mouse "
                               "button: it stops at your reaction time. Do not push before it appears."
                             : "After a random wait of 2 to 4.25 s a coloured square appears; answer it as fast as you "
                               "can.") +
            ",\n";
    json += "  \"Desktop\": " + Json(session.desktop) + ",\n";
    json += "  \"Compositor\": " + Json(session.compositor) + ",\n";
    json += IdentityLine(identity);
    // The wording of how the times were taken goes through the same replacement as the column
    // descriptions, so a PVT sidecar speaks of a counter in both.
    json += "  \"HowTheTimesWereTaken\": " + Json(ForTask(how, mode)) + ",\n";
    // The keys are the names in kColumns. The last entry has no comma after it, as the closing
    // brace follows; an entry added at the end needs one put before it. Changing a sentence here
    // may also call for a change to the phrases in ForTask.
    json += ForTask(R"(  "trial": {"LongName": "Trial", "Description": "The answer's number in this run, from 1."},
  "utc": {"LongName": "Time of the answer", "Description": "When the result was shown, UTC, ISO 8601."},
  "stimulus": {"LongName": "Colour of the square", "Description": "n/a for a false start: no square was shown.",
               "Levels": {"black": "mode A, any answer", "red": "mode B, to be answered; pvt: the counter",
                          "green": "mode B, not to be answered", "yellow": "mode C, left hand",
                          "blue": "mode C, right hand"}},
  "test": {"LongName": "Test", "Description": "For the PVT: PVT or PVT-B; n/a for the other tasks."},
  "practice": {"LongName": "Practice", "Description": "For the PVT: 1 for a trial of the unscored practice minute before the test.", "Levels": {"0": "scored", "1": "practice"}},
  "stopped": {"LongName": "Test stopped", "Description": "For the PVT: 1 for a trial of a test stopped before its time (Esc, or the program ended), which is not scored as a whole.", "Levels": {"0": "whole test", "1": "stopped"}},
  "verdict": {"LongName": "Judgement of the answer",
              "Levels": {"reaction": "answered as the square called for", "mistake": "the wrong hand, or an answer to a green square",
                         "false start": "an answer during the random wait; in the PVT, with no counter or within 100 ms of it", "withheld": "a green square let pass for 1 s",
                         "lapse": "PVT: a response of 500 ms or more, in the PVT-B 355 ms or more", "timeout": "PVT: no response within 30 s"}},
  "response_time": {"LongName": "Response time", "Description": "From the moment the square was on the screen to the press, as measured (before the program's small correction of the shown time), as finely as the desktop stamped its two moments (see stamp_resolution); n/a where nothing was pressed (a square left alone, a counter that ran out, a false start).", "Units": "s"},
  "shown_time": {"LongName": "Time shown", "Description": "The reaction time the program showed, whole milliseconds; n/a unless the verdict is reaction.", "Units": "s"},
  "wait_time": {"LongName": "Random wait", "Description": "The wait before the square.", "Units": "s"},
  "stamp_resolution": {"LongName": "Resolution of the time stamps", "Description": "The step of the coarser of the two stamps behind response_time.", "Units": "s"},
  "onset_method": {"LongName": "How the square's onset was taken", "Description": "x11-property: the X server's time of the drawing; wm-presentation, wm-drawn: a compositing window manager's presentation time or time of drawing the frame; x11-damage: the X server's time of the screen's change under such a window manager; wm-frame-drawn: the arrival of that report; wayland-presentation: the compositor's presentation time; drawn: the end of the drawing; gdi-flush, dwm-vblank, dwm-flush: Windows; none: a false start."},
  "press_stamp": {"LongName": "Where the press's moment came from", "Description": "event: the event's own time; event-converted: a compositor's clock taken over to the monotonic one; raw-input, message-time: Windows; square: a stamp before the square; handler: no usable stamp, the moment it was handled; timer: a withheld answer; none."},
  "refresh_interval": {"LongName": "Display refresh interval", "Description": "As the desktop said it; n/a where it said nothing.", "Units": "s"},
  "presentation_flags": {"LongName": "Presentation flags", "Description": "On Wayland, what the compositor claimed of the presentation: vsync, hw_clock, hw_completion, zero_copy joined by +; n/a: none of them, or not Wayland."},
  "language": {"LongName": "Language of the program", "Levels": {"E": "English", "R": "Russian in Latin letters", "L": "Lithuanian", "T": "Lithuanian in Latin letters"}},
  "series": {"LongName": "Series", "Description": "The series of ten answers this answer belongs to, numbered from 1 in this run; n/a: the run ended before its series did."},
  "excluded": {"LongName": "Excluded", "Description": "Marked in the program's history as not to be counted (its series or its run was spoilt), and left out of its charts and measures; kept here so that nothing is lost.", "Levels": {"0": "counted", "1": "excluded"}}
}
)", mode);
    return json;
}

// Not a whole object: the opening brace is missing because WriteRatings puts it in front, together
// with the identity line, which differs from run to run.
const char* const kRatingSidecar = R"(  "TaskName": "rating",
  "TaskDescription": "Ratings the participant gave in the study's protocol: the Karolinska Sleepiness Scale (kss, 1 extremely alert to 9 very sleepy, great effort to keep awake, fighting sleep), or a scale from 0 to 10 with a question of the protocol's.",
  "rating": {"LongName": "Rating", "Description": "The rating's name in the protocol: kss for the Karolinska Sleepiness Scale."},
  "scale": {"LongName": "Scale", "Levels": {"kss": "Karolinska Sleepiness Scale, 1-9", "0-10": "a scale from 0 to 10"}},
  "value": {"LongName": "Value", "Description": "The step of the scale the participant chose."},
  "response_time": {"LongName": "Time to answer", "Description": "From the rating's page to its confirmation.", "Units": "s"},
  "utc": {"LongName": "Time of the rating", "Description": "When it was confirmed, UTC, ISO 8601."}
}
)";

// A whole object, unlike the ratings' text above, since nothing in it depends on the participant:
// the same text is written beside each sessions table.
const char* const kSessionsSidecar = R"({
  "session_id": {"Description": "The session, as labelled when it was run."},
  "acq_time": {"Description": "When the session began, UTC."},
  "protocol": {"Description": "The study's protocol the session was run through; n/a: none."},
  "group": {"Description": "The participant's group, which ordered the protocol's counterbalanced steps; n/a: none."},
  "ended_early": {"Description": "Whether the session was ended before its protocol's last step.", "Levels": {"0": "played to its end", "1": "ended early"}}
}
)";

}  // namespace

// The word becomes part of the file names and of the key by which NextRun counts runs. Ratings use
// "rating" there, so a mode must not return that word, or the two would share one numbering.
const char* TaskOf(Mode mode)
{
    switch (mode) {
    case Mode::A: return "simple";
    case Mode::B: return "gonogo";
    case Mode::C: return "choice";
    case Mode::Pvt: return "pvt";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, which
    // lets a compiler warn of a mode added without a case.
    return "simple";
}

// Writes nothing yet; the first Add or Finish does. The sink is kept by reference and must outlive
// the writer.
DatasetWriter::DatasetWriter(Sink& sink, std::string label, std::string version, std::vector<std::string> authors)
    : m_sink(sink), m_label(std::move(label)), m_version(std::move(version)), m_authors(std::move(authors))
{
}

bool DatasetWriter::Start()
{
    // Set before the writing, so that a failed start is not tried again by the next Add or by
    // Finish.
    m_started = true;
    std::string authors;
    // Without authors given, the program's own name stands in, so the list is never empty. Both
    // branches give a vector by value, which the loop keeps alive until it ends.
    for (const std::string& author : m_authors.empty() ? std::vector<std::string>{"kbr_dorin"} : m_authors)
        authors += (authors.empty() ? "" : ", ") + Json(author);
    const File fixed[] = {
        {"dataset_description.json",
         "{\n  \"Name\": \"kbr_dorin reaction times\",\n  \"BIDSVersion\": \"1.8.0\",\n"
         "  \"DatasetType\": \"raw\",\n  \"Authors\": [" + authors + "],\n"
         "  \"GeneratedBy\": [{\"Name\": \"kbr_dorin\", \"Version\": " +
             Json(m_version) + ", \"Description\": \"Exported from its history of answers.\"}]\n}\n"},
        {"README",
         "Reaction times kept by kbr_dorin, a reaction test and trainer.\n\n"
         "Each run is one task played in one run of the program: simple (a black square, any key), "
         "gonogo (answer red, leave green alone), choice (yellow with the left hand, blue with the "
         "right), pvt (the psychomotor vigilance test: stop a red counter). Times are in seconds; each run's sidecar "
         "says how they were taken on the desktop it ran on.\n"},
    };
    // After the first false the remaining calls are skipped, End of the file in hand included: a
    // Sink must be ready to be left with a file begun and not ended.
    for (const File& file : fixed)
        m_ok = m_ok && m_sink.Begin(file.path) && m_sink.Write(file.text) && m_sink.End();
    return m_ok;
}

void DatasetWriter::SetStudies(const std::vector<KeptSession>& sessions, std::vector<KeptRating> ratings)
{
    // Kept by id, the way the closing tables look them up; of two entries with the same id the
    // later one stays.
    for (const KeptSession& kept : sessions)
        m_sessions[kept.session.id] = kept;
    m_ratings = std::move(ratings);
}

// Returns a reference into the session or to the writer's own label, so the result must not be
// used after the session passed in is gone.
const std::string& DatasetWriter::ParticipantOf(const Session& session) const
{
    return session.participant.empty() ? m_label : session.participant;
}

// For participant P1, session label S1 and task pvt the folder is sub-P1/ses-S1/beh/ and the name
// sub-P1_ses-S1_task-pvt_run-1; without a session label both leave the ses part out. Each call
// uses up a number, so it is called once per run.
std::string DatasetWriter::NextRun(const Session& session, const std::string& task, std::string* folder)
{
    const std::string& participant = ParticipantOf(session);
    // What is noted here decides who is listed in the participants and sessions tables.
    m_written[participant].insert(session.id);
    std::string stem = "sub-" + participant;
    *folder = stem + "/";
    if (!session.label.empty()) {
        *folder += "ses-" + session.label + "/";
        stem += "_ses-" + session.label;
    }
    *folder += "beh/";
    // A new key starts at 0, so the first run is 1. The key holds the labels and not the session's
    // id: two unlabelled sessions of one participant get run-1 and run-2 of a task, where a count
    // per id would give both the same file name.
    const int run = ++m_runs[{participant, session.label, task}];
    return stem + "_task-" + task + "_run-" + std::to_string(run);
}

// For files written in one piece. Not to be called while a run's table is open, since the sink
// would get a Begin inside another file.
bool DatasetWriter::WriteFile(const std::string& path, const std::string& text)
{
    m_ok = m_ok && m_sink.Begin(path) && m_sink.Write(text) && m_sink.End();
    return m_ok;
}

bool DatasetWriter::WriteRatings()
{
    // Each session's ratings, as a run of their own.
    std::map<std::int64_t, std::vector<const Rating*>> bySession;
    // The pointers lead into m_ratings, which must not change until the loop below is done. The
    // map goes by session id, so the runs of ratings are numbered in that order.
    for (const KeptRating& kept : m_ratings)
        bySession[kept.session].push_back(&kept.rating);
    for (const auto& [id, ratings] : bySession) {
        // Ratings whose session is not among the known ones are still written: the session then
        // has only its id, and they go to the participant the export was given.
        Session session;
        session.id = id;
        if (const auto found = m_sessions.find(id); found != m_sessions.end())
            session = found->second.session;
        std::string folder;
        const std::string name = NextRun(session, "rating", &folder);
        const std::string identity = IdentityOf(session, 0);
        m_identities.insert(identity);
        std::string table = "rating\tscale\tvalue\tresponse_time\tutc\n";
        // Same order as the header above; a negative time to answer means none was kept and gives
        // n/a.
        for (const Rating* r : ratings)
            table += Field(r->name) + "\t" + Field(r->scale) + "\t" + std::to_string(r->value) + "\t" +
                     (r->rtMs >= 0 ? Seconds(r->rtMs * 1000LL, 3) : kNone) + "\t" + IsoUtc(r->utcMillis) + "\n";
        if (!WriteFile(folder + name + "_beh.tsv", table) ||
            !WriteFile(folder + name + "_beh.json", "{\n" + IdentityLine(identity) + kRatingSidecar))
            return false;
    }
    return m_ok;
}

bool DatasetWriter::WriteParticipants()
{
    // The columns a protocol asked for, in the order first met; each participant's
    // value from the latest of their sessions that has it.
    if (m_written.empty())
        m_written[m_label];  // a history with nothing in it: its one participant all the same
    std::vector<ParticipantValue> columns;
    std::map<std::string, std::map<std::string, std::string>> values;
    for (const auto& [participant, ids] : m_written)
        for (const std::int64_t id : ids)
            if (const auto found = m_sessions.find(id); found != m_sessions.end())
                for (const ParticipantValue& value : found->second.session.values) {
                    // A column is taken up once, with the description of the first session that
                    // has it. Sessions are met by participant label, then by id.
                    if (std::none_of(columns.begin(), columns.end(),
                                     [&](const ParticipantValue& c) { return c.name == value.name; }))
                        columns.push_back(value);
                    // The ids come in ascending order and each value overwrites the one before: if
                    // session 3 says left and session 7 says right, the participant's row says
                    // right.
                    values[participant][value.name] = value.value;
                }
    std::string table = "participant_id";
    // Left open without a comma or line break: each further column begins with its own comma, and
    // the closing brace is added when the file is written.
    std::string json = "{\n  \"participant_id\": {\"Description\": \"The participant, as labelled when tested, or at the "
                       "export for the answers kept without a label.\"}";
    for (const ParticipantValue& column : columns) {
        table += "\t" + column.name;
        json += ",\n  " + Json(column.name) + ": {\"Description\": " +
                Json(column.description.empty() ? column.name : column.description) + "}";
    }
    table += "\n";
    for (const auto& [participant, ids] : m_written) {
        table += "sub-" + participant;
        for (const ParticipantValue& column : columns) {
            const auto& mine = values[participant];
            const auto found = mine.find(column.name);
            // A participant whose sessions never had this value gets n/a, so each row has as many
            // cells as the header.
            table += "\t" + (found == mine.end() ? std::string(kNone) : Field(found->second));
        }
        table += "\n";
    }
    return WriteFile("participants.tsv", table) && WriteFile("participants.json", json + "\n}\n");
}

bool DatasetWriter::WriteSessions()
{
    for (const auto& [participant, ids] : m_written) {
        std::string table = "session_id\tacq_time\tprotocol\tgroup\tended_early\n";
        // Stays false where none of the participant's sessions has both a kept record and a label;
        // the table would be a bare header and is not written.
        bool named = false;
        for (const std::int64_t id : ids) {
            const auto found = m_sessions.find(id);
            if (found == m_sessions.end() || found->second.session.label.empty())
                continue;
            const KeptSession& kept = found->second;
            named = true;
            table += "ses-" + kept.session.label + "\t" + IsoUtc(kept.utcMillis) + "\t" + Field(kept.session.protocol) +
                     "\t" + (kept.session.group > 0 ? std::to_string(kept.session.group) : kNone) + "\t" +
                     (kept.endedEarly ? "1" : "0") + "\n";
        }
        if (named && !(WriteFile("sub-" + participant + "/sub-" + participant + "_sessions.tsv", table) &&
                       WriteFile("sub-" + participant + "/sub-" + participant + "_sessions.json", kSessionsSidecar)))
            return false;
    }
    return m_ok;
}

bool DatasetWriter::EndRun()
{
    // With no run open there is nothing to close, which lets Finish call this even when no answer
    // came.
    if (!m_inRun)
        return m_ok;
    m_inRun = false;
    const std::string sidecar = m_folder + m_name + "_beh.json";
    // The table has to be ended before the sidecar is begun. The sidecar comes second because its
    // timing is complete only after the run's last answer.
    m_ok = m_ok && m_sink.End() && m_sink.Begin(sidecar) &&
           m_sink.Write(Sidecar(m_mode, m_session, m_timing, m_identity)) && m_sink.End();
    return m_ok;
}

bool DatasetWriter::Add(const StoredAnswer& row)
{
    if (!m_started)
        Start();
    if (!m_ok)
        return false;
    // Only the change from the previous answer is noticed. Answers not grouped by session and mode
    // would still be written, but split: simple, gonogo, simple of one session gives two runs of
    // simple, each with its trials counted from 1.
    if (m_inRun && (row.session.id != m_session.id || row.answer.mode != m_mode))
        EndRun();
    if (!m_inRun) {
        m_inRun = true;
        m_mode = row.answer.mode;
        m_session = row.session;
        m_name = NextRun(m_session, TaskOf(m_mode), &m_folder);
        m_identity = IdentityOf(m_session, row.answer.utcMillis);
        m_identities.insert(m_identity);
        m_trial = 0;
        m_series.clear();
        m_timing = {};
        // Needed before the first answer is tallied: whether a time is a guess depends in part on
        // the session's compositor.
        m_timing.session = row.session;
        std::string header;
        for (const char* column : kColumns)
            header += (header.empty() ? "" : "\t") + std::string(column);
        m_ok = m_ok && m_sink.Begin(m_folder + m_name + "_beh.tsv") && m_sink.Write(header + "\n");
    }
    if (row.session.id > 0)
        m_timing.Add(row.answer);
    // The first answer of a series takes the next number and later ones find it again, since
    // emplace leaves an existing entry alone: series ids 41, 41, 57 become 1, 1, 2. The size is
    // read before the insertion, hence the + 1. Zero stands for no series, which Row writes as
    // n/a.
    const int number =
        row.series > 0 ? m_series.emplace(row.series, static_cast<int>(m_series.size()) + 1).first->second : 0;
    ++m_answers;
    ++m_runAnswers[m_folder + m_name + "_beh.tsv"];
    m_ok = m_ok && m_sink.Write(Row(++m_trial, row, number));
    return m_ok;
}

// The order matters: the open table must be closed before another file is begun, and the ratings
// must come before the participants, because they may add a participant or session that has no
// answers. The first failure ends the chain. With no answers at all, the fixed files and a
// participants table with one row are still written.
bool DatasetWriter::Finish()
{
    if (!m_started)
        Start();
    return EndRun() && WriteRatings() && WriteParticipants() && WriteSessions();
}

// Calls no SetStudies, so the result has no ratings, no sessions tables and no participant columns
// beyond the id; session labels still show in the paths.
std::vector<File> Dataset(const std::vector<StoredAnswer>& answers, const std::string& label,
                          const std::string& version, const std::vector<std::string>& authors)
{
    struct Memory : Sink {
        std::vector<File> files;
        // The comma runs the action and then gives true as the result; no call of this sink
        // returns false.
        bool Begin(const std::string& path) override { return files.push_back({path, {}}), true; }
        bool Write(std::string_view text) override { return files.back().text += text, true; }
        bool End() override { return true; }
    } memory;
    // Run by run, as the history hands them over.
    std::vector<const StoredAnswer*> ordered;
    for (const StoredAnswer& row : answers)
        ordered.push_back(&row);
    // Brings each session's answers to one task together, which Add needs to make one run of them,
    // and puts them in the order of their ids. Pointers are sorted so that the answers themselves
    // are not copied.
    std::stable_sort(ordered.begin(), ordered.end(), [](const StoredAnswer* a, const StoredAnswer* b) {
        return std::tie(a->session.id, a->answer.mode, a->id) < std::tie(b->session.id, b->answer.mode, b->id);
    });
    DatasetWriter writer(memory, label, version, authors);
    for (const StoredAnswer* row : ordered)
        writer.Add(*row);
    writer.Finish();
    return memory.files;
}

}  // namespace history::bids
