// The history as a BIDS dataset (the Brain Imaging Data Structure, in which
// behavioural data is shared): dataset_description.json, README, participants.tsv,
// and for each run of the program and each task played in it
// sub-<label>/beh/sub-<label>_task-<task>_run-<n>_beh.tsv with a JSON sidecar that
// describes every column and says how the times were taken.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistoryLog.h"
#include "history/Timing.h"

namespace history::bids {

struct File {
    std::string path;  // relative to the dataset's folder, with '/'
    std::string text;
};

// A participant label is letters and digits only ("01" unless the user says).
bool IsLabel(const std::string& label);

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
    bool Add(const StoredAnswer& row);
    // Ends the last run; false where anything could not be written.
    bool Finish();
    int Answers() const { return m_answers; }

private:
    bool Start();
    bool EndRun();

    Sink& m_sink;
    std::string m_label, m_version;
    std::vector<std::string> m_authors;
    bool m_started = false, m_ok = true, m_inRun = false;
    int m_answers = 0;
    std::map<Mode, int> m_runs;  // per task
    // The run being written.
    Mode m_mode = Mode::A;
    Session m_session;
    std::string m_name;
    int m_trial = 0;
    std::map<std::int64_t, int> m_series;  // id -> number in the run
    TimingTally m_timing;
};

// Every file of the dataset for the answers (in any order), held in memory.
std::vector<File> Dataset(const std::vector<StoredAnswer>& answers, const std::string& label,
                          const std::string& version, const std::vector<std::string>& authors = {});

}  // namespace history::bids
