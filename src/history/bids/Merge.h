// An export put into a dataset that is there already (another machine's, the same
// history's of an earlier evening, a folder made by `datalad create`), whole or not
// at all. The export builds its own dataset in a working folder inside the
// dataset's own folder (.kbr_dorin/export-<machine>-<process>-<n>/tree); the plan
// says what of it the dataset lacks, and what of the dataset's tables it changes
// (joined in the working folder); a journal written before the first step says
// every step, so that whatever ends the export half-way, the next one finishes it
// (or undoes it, where it was being undone), under the dataset's lock.
//
// Nothing in the dataset is read or written through a link, but git-annex's own
// links into the dataset's .git/annex/objects, which are read (a DataLad dataset's
// saved files); a step never writes into a file, it renames whole files and folders.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace history::bids {

// The working folders' names in the dataset's own folder, and the new datasets'
// beside it (".<name>.partial-").
constexpr const char* kWorkPrefix = "export-";

struct MergeStep {
    enum class Kind { Add, Replace };
    Kind kind = Kind::Add;  // Add: where nothing stands; Replace: a file of the dataset, kept aside till the end
    std::string path;       // relative to the dataset, with '/'
};

struct MergePlan {
    std::vector<MergeStep> steps;
    int answers = 0;  // in the runs added or brought again
};

// What the working folder's tree adds to the dataset at folder (named name for the
// user), whose runs' identities in the dataset's slots that the tree has too must
// all be identities (this history's): a slot (a participant's session, or the
// participant's runs without sessions) holding another's is a clash, named with
// the others in error. runAnswers: the answers of each of the tree's runs. The
// joined tables are written into the tree. False, with what to say, where the
// dataset cannot take it: nothing of the dataset was changed.
bool PlanMerge(const std::filesystem::path& folder, const std::string& name, const std::filesystem::path& work,
               const std::set<std::string>& identities, const std::map<std::string, int>& runAnswers,
               MergePlan* plan, std::string* error);

// Puts the plan's steps in place under the dataset's lock: the journal first, then
// step by step, asking stopped between them; where a step fails or stopped says to
// give up, the steps taken are undone and the dataset is as it was. False with what
// to say then.
bool CommitMerge(const std::filesystem::path& folder, const std::string& name, const std::filesystem::path& work,
                 const MergePlan& plan, const std::function<bool()>& stopped, std::string* error);

// Under the dataset's lock: finishes what the journals of exports that are gone
// began (or undoes it, where they were undoing), and removes their working folders
// and those of exports that died before their journal; but never those of mine.
// The number of merges finished or undone.
int RecoverMerges(const std::filesystem::path& folder, const std::filesystem::path& mine);

// A file of the dataset at folder (named name for the user; path relative to it,
// with '/') as the merge reads it: never through a link but git-annex's own. nullopt,
// with *missing, where nothing is there, or with what to say where it cannot be read.
std::optional<std::string> ReadKept(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& path, bool* missing, std::string* why);

}  // namespace history::bids
