// The exports of the whole history a command prompt or the History window asks for:
// CSV and a BIDS dataset, each written whole or not at all.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace history {

class SqliteHistory;

// The exports make no folder on the way to their target: where the folder that
// target (a file, or a dataset's folder) is to be written into is not there, what
// to say of it; nullopt where it is there.
std::optional<std::string> MissingFolderError(const std::string& target);
// The history at databasePath opened for an export to target; null, with what to
// say, where target's folder is not there or the history cannot be read.
std::unique_ptr<SqliteHistory> OpenForExport(const std::string& databasePath, const std::string& target,
                                             std::string* error);
// Writes every answer of the database at databasePath to csvPath as CSV (see Csv.h);
// the number of answers written, or -1 with what went wrong. The file is replaced
// only when it is whole; stopped, when given, is asked now and then whether to give up.
int ExportCsv(const std::string& databasePath, const std::string& csvPath, std::string* error,
              const std::function<bool()>& stopped = nullptr);
// Writes every rating a study's protocol took (see docs/studies.md) to csvPath as
// CSV, one row each with its session and participant; the number of ratings
// written, or -1 with what went wrong. Replaced only when whole, as above.
int ExportRatings(const std::string& databasePath, const std::string& csvPath, std::string* error);
// The setting that keeps the participant's label for the BIDS export.
constexpr const char* kParticipantSetting = "participant";
// Writes every answer of the database at databasePath as a BIDS dataset (see
// bids/Bids.h) into the folder at folderPath, which must not exist yet or be empty,
// or be a dataset this program wrote (of another machine's history, say): then
// its participants and sessions are added to it, unless it holds one of them
// already, which is refused, naming them, with the dataset left as it was. The
// number of answers written, or -1 with what went wrong. A new folder appears only
// when it is whole; its folder must be there already. label: the
// participant's; none given: the one kept with the history, else "01". authors:
// the dataset's, for its description (none: the program).
struct BidsControl {
    std::function<bool()> stopped;  // asked now and then whether to give up
    // How long to wait for another export into the same dataset.
    std::chrono::milliseconds lockWait = std::chrono::minutes(2);
    std::string* note = nullptr;  // where given: what else there is to say (a stale lock taken over, ...)
};
int ExportBids(const std::string& databasePath, const std::string& folderPath, std::optional<std::string> label,
               const std::string& version, std::string* error, const std::vector<std::string>& authors = {},
               const BidsControl& control = {});
}  // namespace history
