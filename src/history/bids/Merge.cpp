/*
 * Merges a tree built in a working folder into an existing dataset by renaming whole files and
 * folders, so that a merge cut short can be finished or undone later. PlanMerge compares the tree
 * with the dataset through Planner and gives an ordered list of steps, changing only the tree.
 * CommitMerge writes the steps to a journal, then moves each with Forward, or takes them back with
 * Undo. RecoverMerges repeats those moves from journals left in other working folders. How far a
 * step came is read from where its files stand (tree/, old/ or the dataset), so the journal
 * records no progress.
 */
#include "history/bids/Merge.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "history/Paths.h"
#include "history/bids/Bids.h"
#include "history/bids/DatasetLock.h"
#include "history/bids/Tables.h"
#include "platform/File.h"
#include "text/Label.h"

namespace history::bids {

namespace fs = std::filesystem;

namespace {

// No table or sidecar of a dataset is near this; a run's table of 10,000 answers is 2 MB.
constexpr std::uint64_t kLargestKept = 256u << 20;
// Compared as a whole line: RecoverMerges leaves a journal with any other head alone, so changing
// this text strands the unfinished merges of earlier exports.
constexpr const char* kJournalHead = "kbr_dorin merge journal 1";

// The path must be relative: joined with an absolute one, the base would be dropped.
fs::path At(const fs::path& base, const std::string& path)
{
    return base / Utf8Path(path);
}

// Looks at the entry itself, so a dangling link counts as standing there and is not renamed over.
bool Exists(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

bool IsRealFolder(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

// Sorted, so that the steps come in the same order however the file system lists them. A folder
// that cannot be opened gives no names.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code))
        names.push_back(Utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Compares part by part and not by characters: /d/objects2 is not within /d/objects, while
// /d/objects itself is. Both paths must be resolved first, as ".." is not interpreted here.
bool IsWithin(const fs::path& path, const fs::path& base)
{
    return std::mismatch(base.begin(), base.end(), path.begin(), path.end()).first == base.end();
}

bool EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A path a journal may name: relative, its parts plain names ("sub-07", "ses-1",
// "sub-07_sessions.tsv"), never "." or "..".
bool IsPlainPath(const std::string& path)
{
    if (path.empty())
        return false;
    std::size_t at = 0;
    // The bound includes the size, so that a trailing slash is seen: "sub-07/" leaves at on 7, its
    // length, and the empty last part is refused. After "sub-07" at is 7 with a size of 6, and the
    // loop ends.
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        // The set has no backslash and no colon, so a name cannot act as a separator or a drive.
        // One path outside it makes ReadJournal refuse the whole journal, so the names in an
        // export's tree have to keep to it.
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") !=
                std::string::npos)
            return false;
        at = end + 1;
    }
    return true;
}

std::string Message(const std::error_code& code)
{
    return code ? code.message() : "something else stands there";
}

// A step put in place; where it was taken already (a merge finished after a kill),
// nothing is done. The dataset's file a Replace takes the place of goes aside into
// the working folder's old/.
bool Forward(const fs::path& folder, const fs::path& work, const MergeStep& step, std::string* why)
{
    const fs::path from = At(work / "tree", step.path), to = At(folder, step.path), aside = At(work / "old", step.path);
    std::error_code code;
    // With the target missing too, the step was not taken and cannot be, and it fails with this
    // reason.
    if (!Exists(from)) {
        *why = "it is gone from the export's working folder";
        return Exists(to);
    }
    // A kill between the two renames leaves the old file in old/ and nothing at the target. Run
    // again, the step finds aside there, skips this part and goes on to move the new file in.
    if (step.kind == MergeStep::Kind::Replace && !Exists(aside) && Exists(to)) {
        fs::create_directories(aside.parent_path(), code);
        if (!code)
            fs::rename(to, aside, code);
    }
    if (!code && Exists(to))
        code = std::make_error_code(std::errc::file_exists);  // nothing is ever renamed over
    if (!code)
        fs::rename(from, to, code);
    if (code)
        *why = Message(code);
    return !code;
}

// A step taken back; where it was not taken, nothing is done.
bool Back(const fs::path& folder, const fs::path& work, const MergeStep& step, std::string* why)
{
    const fs::path from = At(work / "tree", step.path), to = At(folder, step.path), aside = At(work / "old", step.path);
    std::error_code code;
    const bool replaced = step.kind == MergeStep::Kind::Replace;
    if (replaced && !Exists(aside))
        return true;  // the dataset's file never went aside
    // The new file returns to tree/ before the old one takes its place again. For a Replace
    // stopped after its first rename, from still exists, so only the old file is moved.
    if (!Exists(from) && Exists(to))
        fs::rename(to, from, code);
    if (!code && replaced)
        fs::rename(aside, to, code);
    if (code)
        *why = "cannot put back " + step.path + ": " + Message(code);
    return !code;
}

// One added folder gives four lines: the head, "direction forward", "add sub-07" and "end". The
// last line is how ReadJournal tells a whole journal from one cut short.
std::string JournalText(const std::vector<MergeStep>& steps, bool forward)
{
    std::string text = std::string(kJournalHead) + "\ndirection " + (forward ? "forward" : "back") + "\n";
    for (const MergeStep& step : steps)
        text += (step.kind == MergeStep::Kind::Add ? "add " : "replace ") + step.path + "\n";
    return text + "end\n";
}

// A journal's steps and direction; false where it is not whole or names a path it may not.
bool ReadJournal(const std::string& text, std::vector<MergeStep>* steps, bool* forward)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The head, the direction and "end" are the least there can be; a journal without steps is
    // valid.
    if (lines.size() < 3 || lines.front() != kJournalHead || lines.back() != "end" ||
        (lines[1] != "direction forward" && lines[1] != "direction back"))
        return false;
    *forward = lines[1] == "direction forward";
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool add = line.rfind("add ", 0) == 0;
        if (!add && line.rfind("replace ", 0) != 0)
            return false;
        // 4 and 8 are the lengths of "add " and "replace ", so "replace participants.tsv" leaves
        // "participants.tsv".
        MergeStep step{add ? MergeStep::Kind::Add : MergeStep::Kind::Replace, line.substr(add ? 4 : 8)};
        // Steps read before a bad line stay in the list, so it must not be used after false.
        if (!IsPlainPath(step.path))
            return false;
        steps->push_back(std::move(step));
    }
    return true;
}

// Takes back the steps up to and with the last: the journal says so first, so that
// an undoing cut short is finished as an undoing.
bool Undo(const fs::path& folder, const fs::path& work, const std::vector<MergeStep>& steps, std::size_t taken,
          std::string* why)
{
    if (!::File::Replace(Utf8Of(work / "journal"), JournalText(steps, false))) {
        *why = "its journal cannot be written";
        return false;
    }
    // Last step first. taken is a count: when the step at index 1 fails, CommitMerge passes 2 and
    // the steps at 1 and 0 are taken back, as the failed one may have moved the old file aside
    // already.
    for (std::size_t i = std::min(taken, steps.size()); i-- > 0;)
        if (!Back(folder, work, steps[i], why))
            return false;
    return true;
}

// Works out one merge in a single call of Plan. The walk doesn't stop at a problem: faults and
// clashes are noted on the way, and Plan decides at the end whether the steps gathered count.
class Planner {
public:
    Planner(const fs::path& folder, const std::string& name, const fs::path& work, const std::set<std::string>& identities,
            const std::map<std::string, int>& runAnswers, MergePlan* plan)
        : m_folder(folder), m_name(name), m_tree(work / "tree"), m_identities(identities), m_runAnswers(runAnswers),
          m_plan(plan)
    {
    }

    // Goes by the names in the tree, so participants that only the dataset has are not visited. A
    // fault is reported ahead of clashes. On false the plan may already hold steps and must not be
    // committed.
    bool Plan(std::string* error)
    {
        for (const std::string& name : Names(m_tree)) {
            if (name.rfind("sub-", 0) == 0 && IsRealFolder(At(m_tree, name)))
                Subject(name);
            else if (name == "participants.tsv")
                JoinTable(name, "participant_id", "sub-", false, &m_participants);
            else if (name == "participants.json")
                JoinSidecar(name, &m_participants);
            else if (!Exists(At(m_folder, name)))
                Add(name);  // the dataset's description and README, where it has none
        }
        if (!m_fault.empty()) {
            *error = m_fault;
            return false;
        }
        if (!m_clashes.empty()) {
            std::string named;
            for (const std::string& clash : m_clashes)
                named += (named.empty() ? "" : ", ") + clash;
            *error = m_name + " holds " + named + " already, from another history; nothing was added";
            return false;
        }
        // The tables last: a participant listed is there.
        for (auto* steps : {&m_sessions, &m_participants})
            m_plan->steps.insert(m_plan->steps.end(), steps->begin(), steps->end());
        return true;
    }

private:
    // Other means that Look has recorded a fault already, so its callers just return.
    enum class There { Nothing, Folder, Other };

    // Keeps the first fault only; the walk goes on, and Plan fails with it at the end.
    void Fail(const std::string& what)
    {
        if (m_fault.empty())
            m_fault = what + "; nothing was added";
    }

    void Add(const std::string& path)
    {
        m_plan->steps.push_back({MergeStep::Kind::Add, path});
        // A step may be a run's own file or a folder above it. Adding "sub-07/ses-1" with two runs
        // of 40 and 35 answers counts 75; the slash keeps "sub-07" from also matching
        // "sub-070/...".
        for (const auto& [run, answers] : m_runAnswers)
            if (run == path || run.rfind(path + "/", 0) == 0)
                m_plan->answers += answers;
    }

    void Replace(const std::string& path, std::vector<MergeStep>* steps)
    {
        steps->push_back({MergeStep::Kind::Replace, path});
        if (const auto run = m_runAnswers.find(path); run != m_runAnswers.end())
            m_plan->answers += run->second;
    }

    // What the dataset holds where the export has a folder: a link or a file there
    // is refused by name.
    There Look(const std::string& path)
    {
        std::error_code code;
        const auto status = fs::symlink_status(At(m_folder, path), code);
        if (!fs::exists(status)) {
            // Absence can be reported through code as well, so that one error means Nothing. Any
            // other must not pass for absence, or the step would be planned over something that
            // could not be examined.
            if (code && code != std::errc::no_such_file_or_directory)
                Fail("cannot read " + m_name + "/" + path + ": " + code.message());
            return code && code != std::errc::no_such_file_or_directory ? There::Other : There::Nothing;
        }
        if (fs::is_directory(status))
            return There::Folder;
        Fail(m_name + "/" + path + (fs::is_symlink(status) ? " is a link, which is not followed" : " is not a folder"));
        return There::Other;
    }

    // No text with *missing false means that the fault is recorded already.
    std::optional<std::string> Kept(const std::string& path, bool* missing)
    {
        std::string why;
        auto text = ReadKept(m_folder, m_name, path, missing, &why);
        if (!text && !*missing)
            Fail(why);
        return text;
    }

    std::optional<std::string> Ours(const std::string& path)
    {
        ReadFault fault;
        auto text = ::File::Read(Utf8Of(At(m_tree, path)), kLargestKept, LinkRule::Never, &fault);
        if (!text)
            Fail("cannot read the export's " + path + ": " + SaidOf(fault));
        return text;
    }

    // A sidecar that cannot be parsed and one without the key both give nullopt, which Slot treats
    // as another history's run.
    std::optional<std::string> IdentityIn(const std::string& sidecar)
    {
        const auto members = ReadMembers(sidecar);
        return members ? TextMember(*members, kIdentityKey) : std::nullopt;
    }

    void Subject(const std::string& subject)
    {
        const There there = Look(subject);
        // The whole folder goes in as one step, with its sessions and its sessions table, so
        // nothing in it needs joining.
        if (there == There::Nothing)
            Add(subject);
        if (there != There::Folder)
            return;
        for (const std::string& name : Names(At(m_tree, subject))) {
            const std::string path = subject + "/" + name;
            if (IsRealFolder(At(m_tree, path)))
                Slot(subject, name);
            else if (EndsWith(name, "_sessions.tsv"))
                JoinTable(path, "session_id", "ses-", true, &m_sessions);
            else if (EndsWith(name, "_sessions.json"))
                JoinSidecar(path, &m_sessions);
            else if (!Exists(At(m_folder, path)))
                Add(path);
        }
    }

    // A participant's session (ses-<label>), or their runs without sessions (beh):
    // the runs there are this history's, or it is a clash.
    void Slot(const std::string& subject, const std::string& name)
    {
        // A clash is named for the user: "sub-07 ses-1" for a session, just "sub-07" for runs
        // without sessions.
        const std::string slot = subject + "/" + name, clash = name == "beh" ? subject : subject + " " + name;
        There there = Look(slot);
        if (there == There::Nothing)
            Add(slot);
        if (there != There::Folder)
            return;
        const std::string runs = name == "beh" ? slot : slot + "/beh";
        if (runs != slot) {
            there = Look(runs);
            if (there == There::Nothing)
                Add(runs);
            if (there != There::Folder)
                return;
        }
        // Goes through the dataset's runs, including those the tree lacks: one sidecar of another
        // history makes the whole slot a clash before any of its files is planned.
        for (const std::string& file : Names(At(m_folder, runs))) {
            if (!EndsWith(file, "_beh.json"))
                continue;
            bool missing = false;
            const auto sidecar = Kept(runs + "/" + file, &missing);
            if (!sidecar)
                return;
            const auto identity = IdentityIn(*sidecar);
            if (!identity || !m_identities.count(*identity)) {
                m_clashes.push_back(clash);
                return;
            }
        }
        // This history's runs, brought again: the new ones added, the ones that
        // changed since (a session still going on at the last export) brought anew.
        for (const std::string& file : Names(At(m_tree, runs))) {
            const std::string path = runs + "/" + file;
            bool missing = false;
            const auto kept = Kept(path, &missing);
            if (missing) {
                Add(path);
                continue;
            }
            const auto ours = Ours(path);
            if (!kept || !ours)
                return;
            // Both identities may belong to this history and still differ; replacing the file
            // would then put one run in place of another.
            if (EndsWith(file, "_beh.json") && IdentityIn(*kept) != IdentityIn(*ours)) {
                m_clashes.push_back(clash);  // another of this history's runs by that name
                return;
            }
            // Compared byte for byte, so exporting unchanged runs again gives no steps and adds
            // nothing to the answers.
            if (*kept != *ours)
                Replace(path, &m_plan->steps);
        }
    }

    // The dataset's table or sidecar at path joined with the export's by join (which
    // says what is wrong, nullopt, where the dataset's cannot be joined): added
    // where the dataset has none, replaced where the join changes it.
    void Join(const std::string& path, std::vector<MergeStep>* steps,
              const std::function<std::optional<std::string>(const std::string&, const std::string&)>& join)
    {
        bool missing = false;
        const auto kept = Kept(path, &missing);
        // Pushed here and not through Add, because the step belongs in the caller's list, which
        // Plan appends after the runs.
        if (missing) {
            steps->push_back({MergeStep::Kind::Add, path});
            return;
        }
        const auto ours = Ours(path);
        if (!kept || !ours)
            return;
        // A join that changes nothing gives no step, so the dataset's file keeps its place.
        const auto joined = join(*kept, *ours);
        if (!joined || *joined == *kept)
            return;
        // The joined text takes the place of the export's own in the tree, which is the file
        // Forward later moves in. The dataset's own file stays untouched while planning.
        if (!::File::Replace(Utf8Of(At(m_tree, path)), *joined))
            Fail("cannot write the export's " + path);
        steps->push_back({MergeStep::Kind::Replace, path});
    }

    // A table keyed by its first column, whose rows' labels are checked.
    void JoinTable(const std::string& path, const std::string& first, const std::string& prefix, bool addedWins,
                   std::vector<MergeStep>* steps)
    {
        Join(path, steps, [&](const std::string& kept, const std::string& ours) -> std::optional<std::string> {
            const auto table = ReadTable(kept), added = ReadTable(ours);
            if (!table || table->columns.front() != first || !added) {
                Fail(m_name + "/" + path + " is not a table of this kind (its first column is not " + first + ")");
                return std::nullopt;
            }
            for (std::size_t i = 0; i < table->rows.size(); ++i) {
                // For "sub-07" with the prefix "sub-" the label checked is "07". One bad row
                // refuses the whole table, and rows are counted from 1 in the message.
                const std::string& key = table->rows[i].front();
                if (key.rfind(prefix, 0) != 0 || !IsLabel(std::string_view(key).substr(prefix.size()))) {
                    Fail(m_name + "/" + path + ", row " + std::to_string(i + 1) + ": '" + key + "' is not " + prefix +
                         " and a label of 1 to 32 letters and digits");
                    return std::nullopt;
                }
            }
            return WriteTable(JoinTables(*table, *added, addedWins));
        });
    }

    void JoinSidecar(const std::string& path, std::vector<MergeStep>* steps)
    {
        Join(path, steps, [&](const std::string& kept, const std::string& ours) {
            auto joined = JoinSidecars(kept, ours);
            if (!joined)
                Fail(m_name + "/" + path + " is not a JSON object");
            return joined;
        });
    }

    // The references and the plan pointer belong to PlanMerge's caller, so a Planner must not
    // outlive that call.
    const fs::path& m_folder;
    const std::string& m_name;
    const fs::path m_tree;
    const std::set<std::string>& m_identities;
    const std::map<std::string, int>& m_runAnswers;
    MergePlan* m_plan;
    // Held apart from the plan's steps until the walk is over, then appended with the sessions
    // first. A merge cut short therefore doesn't list participants whose folders are not there
    // yet.
    std::vector<MergeStep> m_sessions, m_participants;
    std::vector<std::string> m_clashes;
    std::string m_fault;
};

}  // namespace

std::optional<std::string> ReadKept(const fs::path& folder, const std::string& name, const std::string& path,
                                    bool* missing, std::string* why)
{
    const fs::path at = At(folder, path);
    *missing = false;
    std::error_code code;
    const auto status = fs::symlink_status(at, code);
    // Only a certain absence counts as missing. Any other error goes on to the read below, which
    // fails with a reason, so that an unreadable file is not taken for one to add.
    if (!fs::exists(status) && (!code || code == std::errc::no_such_file_or_directory)) {
        *missing = true;
        return std::nullopt;
    }
    std::string from = Utf8Of(at);
    if (fs::is_symlink(status)) {
        // git-annex keeps a saved file as a link into the dataset's own objects:
        // read there, wherever the way leads, and nowhere else.
        const fs::path objects = fs::canonical(folder, code) / ".git" / "annex" / "objects";
        // Both sides are resolved before they are compared, so a dataset reached through a link
        // still matches. A link whose target is absent, such as a saved file whose content was not
        // fetched, fails here and is refused too.
        const fs::path target = code ? fs::path() : fs::canonical(at, code);
        if (code || !IsWithin(target, objects)) {
            *why = name + "/" + path + " is a link, which is not followed";
            return std::nullopt;
        }
        from = Utf8Of(target);
    }
    ReadFault fault = ReadFault::None;
    auto text = ::File::Read(from, kLargestKept, LinkRule::Never, &fault);
    if (!text)
        *why = "cannot read " + name + "/" + path + ": " + SaidOf(fault);
    return text;
}

// The plan is emptied first, as the steps and answers are only ever added to. The tree is changed
// by the joins, so a second plan needs a freshly built one.
bool PlanMerge(const fs::path& folder, const std::string& name, const fs::path& work,
               const std::set<std::string>& identities, const std::map<std::string, int>& runAnswers,
               MergePlan* plan, std::string* error)
{
    *plan = {};
    return Planner(folder, name, work, identities, runAnswers, plan).Plan(error);
}

bool CommitMerge(const fs::path& folder, const std::string& name, const fs::path& work, const MergePlan& plan,
                 const std::function<bool()>& stopped, std::string* error)
{
    std::error_code code;
    if (!::File::Replace(Utf8Of(work / "journal"), JournalText(plan.steps, true))) {
        fs::remove_all(work, code);
        *error = "cannot write " + name + ": its journal cannot be written; nothing was added";
        return false;
    }
    std::string why;
    std::size_t taken = 0;
    for (; taken < plan.steps.size(); ++taken) {
        // Asked before each step and not after the last: once all are in place, the merge stands.
        if (stopped && stopped()) {
            why = "stopped";
            break;
        }
        if (!Forward(folder, work, plan.steps[taken], &why)) {
            why = "cannot write " + name + "/" + plan.steps[taken].path + ": " + why;
            break;
        }
    }
    if (taken == plan.steps.size()) {
        // The journal goes before the folder: a kill during the removal then leaves a folder
        // without a journal, which RecoverMerges handles as one with nothing to finish. Removing
        // the folder also drops the replaced files kept in old/.
        fs::remove(work / "journal", code);  // whole: nothing is left to finish
        fs::remove_all(work, code);
        return true;
    }
    std::string undoing;
    // Where undoing fails the working folder stays, since its journal, tree/ and old/ are what
    // RecoverMerges needs.
    if (Undo(folder, work, plan.steps, taken + 1, &undoing)) {
        fs::remove_all(work, code);
        *error = why + "; " + name + " is as it was";
    } else {
        *error = why + "; " + undoing + ": the next export into " + name + " puts it back as it was";
    }
    return false;
}

int RecoverMerges(const fs::path& folder, const fs::path& mine)
{
    const fs::path own = folder / kOwnFolderName;
    int recovered = 0;
    for (const std::string& name : Names(own)) {
        const fs::path work = own / Utf8Path(name);
        // The lock and other entries without the prefix are passed over, and so is a link, which
        // might lead out of the dataset.
        if (work == mine || name.rfind(kWorkPrefix, 0) != 0 || !IsRealFolder(work))
            continue;
        std::error_code code;
        if (!Exists(work / "journal")) {
            // A folder without a journal may belong to an export still building its tree, so it
            // goes only where IsLeftBehind says so.
            if (IsLeftBehind(work, kWorkPrefix, kStaleLock))
                fs::remove_all(work, code);  // died before its first step: nothing to finish
            continue;
        }
        ReadFault fault;
        const auto text = ::File::Read(Utf8Of(work / "journal"), kLargestKept, LinkRule::Never, &fault);
        std::vector<MergeStep> steps;
        bool forward = true;
        if (!text || !ReadJournal(*text, &steps, &forward))
            continue;  // not one this program wrote whole: left alone
        std::string why;
        bool done = true;
        std::size_t taken = 0;
        // Starts from the first step each time: Forward returns true for those already in place,
        // so the loop passes over them to the first one open.
        while (forward && taken < steps.size() && Forward(folder, work, steps[taken], &why))
            ++taken;
        // All the steps are handed over, as Back does nothing for one that was not taken. With the
        // direction back, taken is still 0 here, so an undoing is carried on.
        if (taken < steps.size())  // cannot be finished (or was being undone): undone
            done = Undo(folder, work, steps, steps.size(), &why);
        // A merge that could not be undone keeps its folder and journal for the next export and is
        // not counted.
        if (done) {
            fs::remove(work / "journal", code);
            fs::remove_all(work, code);
            ++recovered;
        }
    }
    return recovered;
}

}  // namespace history::bids
