// The history as a BIDS dataset (the Brain Imaging Data Structure, in which
// behavioural data is shared): dataset_description.json, README, participants.tsv,
// and for each run of the program and each task played in it
// sub-<label>/beh/sub-<label>_task-<task>_run-<n>_beh.tsv with a JSON sidecar that
// describes every column and says how the times were taken.
#pragma once

#include <string>
#include <vector>

#include "history/HistoryLog.h"

namespace history::bids {

struct File {
    std::string path;  // relative to the dataset's folder, with '/'
    std::string text;
};

// A participant label is letters and digits only ("01" unless the user says).
bool IsLabel(const std::string& label);

// The task of a mode, as BIDS names it: "simple", "gonogo", "choice".
const char* TaskOf(char mode);

// Every file of the dataset for the answers (oldest first), of participant label,
// made by version of the program.
std::vector<File> Dataset(const std::vector<StoredAnswer>& answers, const std::string& label,
                          const std::string& version);

}  // namespace history::bids
