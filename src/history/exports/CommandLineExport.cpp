/*
 * Turns a command-line option into a kind of export, runs it on the history database, and makes
 * the row count or error that comes back into one line to print.
 */
#include "history/exports/CommandLineExport.h"
#include "history/exports/Exports.h"

#include "history/measures/MeasuresTable.h"
#include "history/sqlite/SqliteHistory.h"

namespace history::exports {

std::optional<Kind> KindOf(const std::string& option)
{
    if (option == "--export-history")
        return Kind::Answers;
    if (option == "--export-measures")
        return Kind::Measures;
    if (option == "--export-ratings")
        return Kind::Ratings;
    if (option == "--export-bids")
        return Kind::Bids;
    return std::nullopt;
}

Said Export(Kind kind, const std::string& target, const std::optional<std::string>& participant,
            const std::vector<std::string>& authors, const std::string& version,
            const std::function<bool()>& stopped)
{
    std::string error;
    // Stays negative unless an export sets it, which the return takes for a failure.
    int rows = -1;
    std::string line;
    switch (kind) {
    case Kind::Answers:
        rows = ExportCsv(kDatabaseName, target, &error, stopped);
        // Worded before the outcome is checked: after a failure it reads "-1 answers written to
        // ...", and the return drops it for error.
        line = std::to_string(rows) + " answers written to " + target;
        break;
    case Kind::Measures:
        rows = measures::ExportMeasures(kDatabaseName, target, &error);
        line = "the measures of " + std::to_string(rows) + " sessions and series written to " + target;
        break;
    case Kind::Ratings:
        rows = ExportRatings(kDatabaseName, target, &error);
        line = std::to_string(rows) + " ratings written to " + target;
        break;
    case Kind::Bids: {
        std::string note;
        // A merge into an existing dataset waits up to two minutes for its lock; note then tells
        // of cut-short exports finished there.
        rows = ExportBids(kDatabaseName, target, participant, version, &error, authors, {stopped, std::chrono::minutes(2), &note});
        line = std::to_string(rows) + " answers written to the BIDS dataset " + target + (note.empty() ? "" : " (" + note + ")");
        break;
    }
    }
    // Zero rows still count as written: "0 ratings written to out.csv".
    return rows < 0 ? Said{false, error} : Said{true, line};
}

}  // namespace history::exports
