// The history as a BIDS dataset (the Brain Imaging Data Structure, in which
// behavioural data is shared): dataset_description.json, README, participants.tsv,
// and for each run of the program and each task played in it
// sub-<label>[/ses-<session>]/beh/sub-<label>[_ses-<session>]_task-<task>_run-<n>_beh.tsv
// with a JSON sidecar that describes every column and says how the times were
// taken. A study's participant is a participant of the dataset, and a named session
// of theirs a session (listed in sub-<label>_sessions.tsv); the ratings of a
// session are a task of its own, "rating"; the rest of the history is the
// participant the export is given.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "history/HistoryLog.h"
#include "history/Timing.h"

namespace history::bids {

struct File {
    std::string path;  // relative to the dataset's folder, with '/'
    std::string text;
};

// The key of each run's sidecar that names the run (its session's identity, see
// history::Session): an export into a dataset tells its own runs, brought there
// before, from another history's by it.
constexpr const char* kIdentityKey = "SessionIdentity";

// The task of a mode, as BIDS names it: "simple", "gonogo", "choice", "pvt".
const char* TaskOf(Mode mode);

// Where the dataset's files go: each is begun, written piece by piece, and ended.
// A false from any of them stops the writing.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Begin(const std::string& path) = 0;  // relative to the dataset's folder, with '/'
    virtual bool Write(std::string_view text) = 0;
    virtual bool End() = 0;
};

// Writes the dataset of participant label, made by version of the program, as its
// answers are handed over: each run of the program and task is a run of the
// dataset, numbered per task in the order they come, so the answers come run by run
// (by session, then task, then as kept). No more than one run's small tallies is
// held, whatever the number of answers.
class DatasetWriter {
public:
    // authors: the dataset's, as the lab gives them; none: the program.
    DatasetWriter(Sink& sink, std::string label, std::string version, std::vector<std::string> authors = {});
    // The history's sessions and ratings, for the participants' columns, the
    // sessions' tables and the ratings: before the first answer is added.
    void SetStudies(const std::vector<KeptSession>& sessions, std::vector<KeptRating> ratings);
    bool Add(const StoredAnswer& row);
    // Ends the last run; false where anything could not be written.
    bool Finish();
    int Answers() const { return m_answers; }
    // The answers of each run's table written, by its path.
    const std::map<std::string, int>& RunAnswers() const { return m_runAnswers; }
    // The identities of the runs written (see kIdentityKey).
    const std::set<std::string>& Identities() const { return m_identities; }

private:
    bool Start();
    bool EndRun();
    bool WriteFile(const std::string& path, const std::string& text);
    // The run file's name (without _beh.tsv) and folder of the next run of task in
    // session, counted per participant, session and task.
    std::string NextRun(const Session& session, const std::string& task, std::string* folder);
    const std::string& ParticipantOf(const Session& session) const;
    bool WriteRatings();
    bool WriteParticipants();
    bool WriteSessions();

    Sink& m_sink;
    std::string m_label, m_version;
    std::vector<std::string> m_authors;
    bool m_started = false, m_ok = true, m_inRun = false;
    int m_answers = 0;
    std::map<std::tuple<std::string, std::string, std::string>, int> m_runs;  // per participant, session, task
    std::map<std::int64_t, KeptSession> m_sessions;  // by id
    std::vector<KeptRating> m_ratings;
    // Each participant written, with the ids of their sessions written.
    std::map<std::string, std::set<std::int64_t>> m_written;
    // The run being written.
    Mode m_mode = Mode::A;
    Session m_session;
    std::string m_name, m_folder, m_identity;
    std::map<std::string, int> m_runAnswers;
    std::set<std::string> m_identities;
    int m_trial = 0;
    std::map<std::int64_t, int> m_series;  // id -> number in the run
    TimingTally m_timing;
};

// Every file of the dataset for the answers (in any order), held in memory.
std::vector<File> Dataset(const std::vector<StoredAnswer>& answers, const std::string& label,
                          const std::string& version, const std::vector<std::string>& authors = {});

}  // namespace history::bids
