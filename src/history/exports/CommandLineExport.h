// The exports a command prompt asks for, the same on every system:
//   --export-history FILE.csv                  every answer
//   --export-measures FILE.csv                 the measures of every session and series
//   --export-ratings FILE.csv                  every rating a study's protocol took
//   --export-bids FOLDER [--participant LABEL] [--author NAME]...
//                                              the BIDS dataset
// each read from the history in the working folder, and the line the program says
// of it. The shells turn a command line into an export, find the folder, and print.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace history::exports {

enum class Kind { Answers, Measures, Ratings, Bids };

// The export an option names, if any.
std::optional<Kind> KindOf(const std::string& option);

struct Said {
    bool written = false;
    std::string line;  // what was written where, or what went wrong (no newline)
};
// Writes kind to target (a file, or the BIDS dataset's folder); participant: the
// BIDS dataset's label (none given: the one kept with the history); authors, its
// authors. stopped, where given, is asked now and then whether to give up (the
// answers' export and the BIDS dataset's).
Said Export(Kind kind, const std::string& target, const std::optional<std::string>& participant,
            const std::vector<std::string>& authors, const std::string& version,
            const std::function<bool()>& stopped = {});

}  // namespace history::exports
