// Pooling machines into one BIDS dataset: what the merge takes and refuses, whole or
// not at all, killed at any moment, and two machines exporting at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "history/bids/DatasetLock.h"
#include "history/bids/Merge.h"
#include "history/exports/Exports.h"
#include "history/sqlite/SqliteHistory.h"
#include "platform/Process.h"
#include "support/KeptRuns.h"
#include "support/ScratchDir.h"

using namespace history;
namespace fs = std::filesystem;

namespace {

using kept::KeepSessions;

history::Session Study(const std::string& participant, const std::string& label, std::vector<ParticipantValue> values = {})
{
    return {0, "X11", "", participant, label, "Battery", 1, std::move(values)};
}

// Every file, folder and link under folder by its path there: a file's bytes, a
// link's target; the exports' own folder left out where asked.
std::map<std::string, std::string> Tree(const std::string& folder, bool own = false)
{
    std::map<std::string, std::string> tree;
    std::error_code code;
    for (auto it = fs::recursive_directory_iterator(folder, code); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = fs::relative(it->path(), folder).generic_string();
        if (!own && path.rfind(bids::kOwnFolderName, 0) == 0) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink())
            tree[path] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            tree[path] = ReadWholeFile(it->path().string());
        else
            tree[path] = "/";
    }
    return tree;
}

// Everything in the test's folder but the histories, which an export only reads.
std::map<std::string, std::string> Outside()
{
    std::map<std::string, std::string> tree;
    for (const auto& [path, bytes] : Tree(".", true))
        if (path.find(".db") == std::string::npos)
            tree[path] = bytes;
    return tree;
}

// What differs between two trees, path by path; empty where they are the same.
std::string Differences(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want)
{
    std::string said;
    for (const auto& [path, bytes] : got)
        if (!want.count(path))
            said += "+ " + path + "\n";
        else if (want.at(path) != bytes)
            said += "~ " + path + "\n";
    for (const auto& [path, bytes] : want)
        if (!got.count(path))
            said += "- " + path + "\n";
    return said;
}

std::vector<std::string> WorkFolders(const std::string& folder)
{
    std::vector<std::string> left;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / bids::kOwnFolderName, code))
        left.push_back(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path().empty() ? "." : fs::path(folder).parent_path(), code))
        if (entry.path().filename().string().find(".partial-") != std::string::npos)
            left.push_back(entry.path().filename().string());
    return left;
}

// The dataset of one participant (07, session 1) that the cases merge into, and the
// history "two.db" that adds 08 and 07's session 2.
void MakeDatasetOfOne()
{
    KeepSessions("one.db", {Study("07", "1", {{"age", "30", "Age in years"}})});
    KeepSessions("two.db", {Study("08", "1", {{"sex", "F", "Sex"}}), Study("07", "2")});
    std::string error;
    ASSERT_EQ(ExportBids("one.db", "ds", "m1", "2.8.0", &error), 1) << error;
}

// Each case: what is done to the dataset (and the histories) first, the history
// exported, and what comes of it; a refused export leaves the dataset as it was.
TEST(Merge, EachCaseIsTakenWholeOrRefusedWithTheDatasetAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(MakeDatasetOfOne());
    fs::copy("ds", "pristine", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    auto linkAt = [](const std::string& path) {
        return [path] {
            WriteWholeFile("notes.txt", "my notes");
            fs::remove("ds/" + path);
            fs::create_symlink(fs::absolute("notes.txt"), "ds/" + path);
        };
    };
    int lockedFd = -1;
    const struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* history;
        int answers;        // -1: refused
        const char* said;   // refused: the start of what is said
    } cases[] = {
        {"a link at participants.tsv", linkAt("participants.tsv"), "two.db", -1,
         "ds/participants.tsv is a link, which is not followed; nothing was added"},
        {"a link at participants.json", linkAt("participants.json"), "two.db", -1,
         "ds/participants.json is a link, which is not followed"},
        {"a link at a participant's sessions table", linkAt("sub-07/sub-07_sessions.tsv"), "two.db", -1,
         "ds/sub-07/sub-07_sessions.tsv is a link, which is not followed"},
        {"a link at its sidecar", linkAt("sub-07/sub-07_sessions.json"), "two.db", -1,
         "ds/sub-07/sub-07_sessions.json is a link, which is not followed"},
        {"a linked participant's folder",
         [] {
             fs::rename("ds/sub-07", "elsewhere");
             fs::create_directory_symlink(fs::absolute("elsewhere"), "ds/sub-07");
         },
         "two.db", -1, "ds/sub-07 is a link, which is not followed"},
        {"a table another program holds locked",
         [&] {
             lockedFd = ::open("ds/participants.tsv", O_RDONLY);
             ::flock(lockedFd, LOCK_EX);
         },
         "two.db", -1, "cannot read ds/participants.tsv: another program holds it locked; nothing was added"},
        {"a damaged table", [] { WriteWholeFile("ds/participants.tsv", "who\tage\nsub-07\t30\n"); }, "two.db", -1,
         "ds/participants.tsv is not a table of this kind (its first column is not participant_id)"},
        {"a table with a label that is none",
         [] { WriteWholeFile("ds/participants.tsv", "participant_id\tage\nsub-../x\t30\n"); }, "two.db", -1,
         "ds/participants.tsv, row 1: 'sub-../x' is not sub- and a label"},
        {"a clash", [] { KeepSessions("three.db", {Study("07", "1")}); }, "three.db", -1,
         "ds holds sub-07 ses-1 already, from another history; nothing was added"},
        {"the same history again", [] {}, "one.db", 0, ""},
        {"a participant that is a path",
         [] { KeepSessions("evil.db", {Study("../../../victim/evil", "1")}); }, "evil.db", -1,
         "session 1 of the history has the participant '../../../victim/evil', which is not 1 to 32 letters and digits; "
         "nothing was written"},
        {"a session label that is a path", [] { KeepSessions("evil.db", {Study("07", "../x")}); }, "evil.db", -1,
         "session 1 of the history has the label '../x', which is not 1 to 32"},
        {"a participant ..", [] { KeepSessions("evil.db", {Study("..", "")}); }, "evil.db", -1,
         "session 1 of the history has the participant '..'"},
        {"a participant of 33 letters",
         [] { KeepSessions("evil.db", {Study("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "")}); }, "evil.db", -1,
         "session 1 of the history has the participant 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("ds");
        for (const char* file : {"evil.db", "evil.db-wal", "evil.db-shm"})
            fs::remove_all(file);
        fs::copy("pristine", "ds", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        c.prepare();
        const auto before = Outside();
        std::string error;
        EXPECT_EQ(ExportBids(c.history, "ds", "m2", "2.8.0", &error), c.answers) << error;
        if (c.answers < 0) {
            EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
            EXPECT_EQ(Differences(Outside(), before), "") << "everything as it was";
        } else {
            EXPECT_EQ(Differences(Tree("ds", true), Tree("pristine", true)), "") << "nothing new: nothing touched";
        }
        EXPECT_EQ(WorkFolders("ds"), std::vector<std::string>{}) << "nothing of the export left behind";
        if (lockedFd >= 0)
            ::close(lockedFd);
        lockedFd = -1;
        fs::remove_all("elsewhere");
    }
    EXPECT_FALSE(fs::exists("../victim")) << "nothing written outside";
}

// Tables saved by a spreadsheet (a byte-order mark, CRLF) are read right and written
// back in their own form; a sidecar laid out by hand stays a JSON object.
TEST(Merge, ATableSavedByASpreadsheetIsJoinedInItsOwnForm)
{
    ASSERT_NO_FATAL_FAILURE(MakeDatasetOfOne());
    WriteWholeFile("ds/participants.tsv", "\xEF\xBB\xBFparticipant_id\tage\r\nsub-07\t30\r\nsub-m1\tn/a\r\n");
    WriteWholeFile("ds/participants.json", "{\n  \"age\": {\n    \"Description\": \"Age in years\"\n  }\n}\n");
    std::string error;
    ASSERT_EQ(ExportBids("two.db", "ds", "m2", "2.8.0", &error), 2) << error;
    EXPECT_EQ(ReadWholeFile("ds/participants.tsv"),
              "\xEF\xBB\xBFparticipant_id\tage\tsex\r\nsub-07\t30\tn/a\r\nsub-m1\tn/a\tn/a\r\nsub-08\tn/a\tF\r\n");
    EXPECT_EQ(ReadWholeFile("ds/participants.json"),
              "{\n  \"age\": {\n    \"Description\": \"Age in years\"\n  },\n"
              "  \"participant_id\": {\"Description\": \"The participant, as labelled when tested, or at the export for "
              "the answers kept without a label.\"},\n"
              "  \"sex\": {\"Description\": \"Sex\"}\n}\n");
}

// A folder `datalad create` made (its .git, .datalad, .gitattributes) is merged into
// as an empty dataset, and what DataLad keeps there is left as it was.
TEST(Merge, AFolderOfVersionControlAloneIsADataset)
{
    KeepSessions("one.db", {Study("07", "1")});
    fs::create_directories("ds/.git/annex/objects");
    fs::create_directories("ds/.datalad");
    WriteWholeFile("ds/.datalad/config", "[datalad \"dataset\"]\n\tid = 1\n");
    WriteWholeFile("ds/.gitattributes", "* annex.backend=MD5E\n");
    const auto own = Tree("ds");
    std::string error;
    ASSERT_EQ(ExportBids("one.db", "ds", std::nullopt, "2.8.0", &error), 1) << error;
    EXPECT_TRUE(fs::exists("ds/dataset_description.json"));
    EXPECT_TRUE(fs::exists("ds/sub-07/ses-1/beh/sub-07_ses-1_task-simple_run-1_beh.tsv"));
    for (const auto& [path, bytes] : own)
        EXPECT_EQ(Tree("ds", true).at(path), bytes) << path;
    // git-annex keeps a saved file as a link into its objects: read there, replaced by
    // a file of its own when the table changes, never written through.
    fs::create_directories("ds/.git/annex/objects/ab/cd");
    fs::rename("ds/participants.tsv", "ds/.git/annex/objects/ab/cd/MD5E-s1--x.tsv");
    fs::create_symlink(".git/annex/objects/ab/cd/MD5E-s1--x.tsv", "ds/participants.tsv");
    const std::string saved = ReadWholeFile("ds/.git/annex/objects/ab/cd/MD5E-s1--x.tsv");
    KeepSessions("two.db", {Study("08", "1")});
    ASSERT_EQ(ExportBids("two.db", "ds", std::nullopt, "2.8.0", &error), 1) << error;
    EXPECT_FALSE(fs::is_symlink("ds/participants.tsv"));
    EXPECT_EQ(ReadWholeFile("ds/participants.tsv"), saved + "sub-08\n");
    EXPECT_EQ(ReadWholeFile("ds/.git/annex/objects/ab/cd/MD5E-s1--x.tsv"), saved);
}

// Sessions played since the last export are added by the next; the rest is left.
TEST(Merge, AnEveningExportAddsTheDaysSessions)
{
    KeepSessions("lab.db", {Study("07", "1")});
    std::string error;
    ASSERT_EQ(ExportBids("lab.db", "ds", std::nullopt, "2.8.0", &error), 1) << error;
    const auto first = Tree("ds");
    KeepSessions("lab.db", {Study("07", "2"), Study("09", "1"), {0, "X11", ""}});
    ASSERT_EQ(ExportBids("lab.db", "ds", "p1", "2.8.0", &error), 3) << error;
    const auto second = Tree("ds");
    for (const auto& [path, bytes] : first)
        if (path != "participants.tsv" && path != "sub-07/sub-07_sessions.tsv") {
            EXPECT_EQ(second.at(path), bytes) << path << " untouched";
        }
    EXPECT_EQ(second.at("participants.tsv"), "participant_id\nsub-07\nsub-09\nsub-p1\n");
    EXPECT_TRUE(second.count("sub-07/ses-2/beh/sub-07_ses-2_task-simple_run-1_beh.tsv"));
    EXPECT_EQ(ExportBids("lab.db", "ds", "p1", "2.8.0", &error), 0) << error;
    EXPECT_EQ(Differences(Tree("ds"), second), "");
}

// The lock: held by a live export, the next waits, then says who holds it; one whose
// process is gone from this machine is taken over, and said so.
TEST(Merge, ALockIsWaitedForOrTakenOverFromTheGone)
{
    ASSERT_NO_FATAL_FAILURE(MakeDatasetOfOne());
    const std::string held = "kbr_dorin export\nmachine " + MachineName() + "\nprocess " +
                             std::to_string(ProcessNumber()) + "\nsince 2026-12-18T09:00:00.000Z\n";
    fs::create_directory("ds/.kbr_dorin");
    WriteWholeFile("ds/.kbr_dorin/lock", held);
    const auto before = Outside();
    std::string error, note;
    BidsControl control{nullptr, std::chrono::milliseconds(300), &note};
    EXPECT_EQ(ExportBids("two.db", "ds", "m2", "2.8.0", &error, {}, control), -1);
    EXPECT_EQ(error, "ds is being written by another export (process " + std::to_string(ProcessNumber()) + " on " +
                         MachineName() + ", since 2026-12-18T09:00:00.000Z); nothing was added: try again when it is done");
    EXPECT_EQ(Differences(Outside(), before), "");

    const pid_t gone = fork();
    if (gone == 0)
        std::_Exit(0);
    ::waitpid(gone, nullptr, 0);
    WriteWholeFile("ds/.kbr_dorin/lock", "kbr_dorin export\nmachine " + MachineName() + "\nprocess " +
                                             std::to_string(gone) + "\nsince 2026-12-18T09:00:00.000Z\n");
    EXPECT_EQ(ExportBids("two.db", "ds", "m2", "2.8.0", &error, {}, control), 2) << error;
    EXPECT_EQ(note, "took over the lock of ds left by process " + std::to_string(gone) + " on " + MachineName() +
                        ", which is gone");
    EXPECT_FALSE(fs::exists("ds/.kbr_dorin/lock")) << "released";
}

// Works in a folder in memory (tmpfs) where the machine has one, so that the many
// files of many exports cost no disk; back in the test's own folder at the end.
class InMemory {
public:
    InMemory() : m_home(fs::current_path())
    {
        std::string name = "/dev/shm/kbr_merge_XXXXXX";
        if (fs::is_directory("/dev/shm") && ::mkdtemp(name.data())) {
            m_folder = name;
            fs::current_path(m_folder);
        }
    }
    ~InMemory()
    {
        fs::current_path(m_home);
        std::error_code ignored;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ignored);
    }

private:
    fs::path m_home, m_folder;
};

// A history of many participants for the kills and the two machines.
void KeepParticipants(const std::string& path, const std::string& prefix, int count)
{
    std::vector<history::Session> sessions;
    for (int i = 1; i <= count; ++i)
        sessions.push_back(Study(prefix + std::to_string(i), "1", {{"age", std::to_string(20 + i % 50), "Age"}}));
    KeepSessions(path, sessions, false);
}

// The export of 2,000 participants into a dataset of one, killed at moments through
// the whole of it (building, the journal, each step, the instant the first folder
// is in) or stopped by SIGTERM. Stopped, the dataset is as it was. Killed, what its
// journal says is finished (as any next export does first) and the dataset is as
// it was or whole; the next export then finishes it and leaves nothing behind.
TEST(Merge, AnExportKilledAtAnyMomentLeavesTheDatasetAsItWasOrWhole)
{
    const InMemory inMemory;
    ASSERT_NO_FATAL_FAILURE(MakeDatasetOfOne());
    KeepParticipants("big.db", "P", 2000);
    fs::copy("ds", "before", fs::copy_options::recursive);
    fs::copy("ds", "whole", fs::copy_options::recursive);
    int calls = 0;
    std::string error;
    BidsControl counting{[&] { return ++calls, false; }};
    ASSERT_EQ(ExportBids("big.db", "whole", "m2", "2.8.0", &error, {}, counting), 2000) << error;
    const auto asBefore = Tree("before"), whole = Tree("whole");
    ASSERT_NE(asBefore, whole);
    ASSERT_GT(calls, 2000);

    struct Moment {
        int call;     // the call of stopped at which the export dies; 0: when the first folder is in
        int signal;   // SIGKILL, or SIGTERM (handled: the export stops)
    };
    std::vector<Moment> moments = {{0, SIGKILL}, {1, SIGKILL}, {calls, SIGKILL}, {calls - 1, SIGKILL},
                                   {2001, SIGKILL}, {2003, SIGKILL}, {1000, SIGTERM}, {2003, SIGTERM}, {0, SIGTERM}};
    std::mt19937 random(20261218);
    for (int i = 0; i < 20; ++i)
        moments.push_back({std::uniform_int_distribution<int>(1, calls)(random), SIGKILL});
    static std::atomic<bool> terminated{false};
    int asItWas = 0, wholeAfterKill = 0;
    for (const Moment& moment : moments) {
        SCOPED_TRACE("call " + std::to_string(moment.call) + ", signal " + std::to_string(moment.signal));
        fs::remove_all("ds");
        fs::copy("before", "ds", fs::copy_options::recursive);
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGTERM, [](int) { terminated = true; });
            int n = 0;
            BidsControl dying{[&] {
                ++n;
                if (moment.call == 0 ? fs::exists("ds/sub-P1") : n == moment.call)
                    ::raise(moment.signal);
                return terminated.load();
            }};
            std::string said;
            const int written = ExportBids("big.db", "ds", "m2", "2.8.0", &said, {}, dying);
            std::_Exit(written == 2000 ? 0 : said.find("is as it was") != std::string::npos ? 3 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (moment.signal == SIGKILL) {
            std::string said, tookOver;
            const auto lock = bids::DatasetLock::Take(fs::path("ds") / bids::kOwnFolderName, "ds",
                                                      std::chrono::seconds(1), nullptr, &said, &tookOver);
            ASSERT_TRUE(lock) << said;
            bids::RecoverMerges(fs::absolute("ds"), {});
        }
        const auto after = Tree("ds");
        if (moment.signal == SIGTERM) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
            EXPECT_EQ(Differences(Tree("ds", true), Tree("before", true)), "") << "stopped: as it was, to its own folder";
            EXPECT_EQ(WorkFolders("ds"), std::vector<std::string>{}) << "a stopped export removes its own";
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            EXPECT_TRUE(after == asBefore || after == whole) << "neither as it was nor whole";
            asItWas += after == asBefore;
            wholeAfterKill += after == whole;
        }
        std::string said;
        EXPECT_GE(ExportBids("big.db", "ds", "m2", "2.8.0", &said), 0) << said;
        EXPECT_EQ(Differences(Tree("ds"), whole), "") << "the next export finishes it";
        EXPECT_EQ(WorkFolders("ds"), std::vector<std::string>{}) << "and removes what the dead one left";
    }
    std::printf("%zu kills and stops: %d left the dataset as it was, %d whole, out of %d stopped calls\n",
                moments.size(), asItWas, wholeAfterKill, calls);
}

// Two machines exporting different histories into one dataset at the same moment,
// 20 times over (the dataset new each time): both land, every participant listed once.
TEST(Merge, TwoExportsAtOnceBothLand)
{
    const InMemory inMemory;
    KeepParticipants("a.db", "A", 40);
    KeepParticipants("b.db", "B", 40);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all("ds");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            if (children[i] == 0) {
                char c;
                ::close(go[1]);
                if (::read(go[0], &c, 1) != 0)  // both start when the pipe closes
                    std::_Exit(8);
                std::string said;
                std::_Exit(ExportBids(i == 0 ? "a.db" : "b.db", "ds", "m", "2.8.0", &said) == 40 ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        std::multiset<std::string> listed;
        const std::string table = ReadWholeFile("ds/participants.tsv");
        for (std::size_t at = table.find('\n'); at + 1 < table.size(); at = table.find('\n', at + 1))
            listed.insert(table.substr(at + 1, table.find_first_of("\t\n", at + 1) - at - 1));
        EXPECT_EQ(listed.size(), 80u) << table;
        for (const char* prefix : {"A", "B"})
            for (int i = 1; i <= 40; ++i) {
                const std::string id = "sub-" + std::string(prefix) + std::to_string(i);
                EXPECT_EQ(listed.count(id), 1u) << id;
                EXPECT_TRUE(fs::is_directory("ds/" + id)) << id;
            }
        EXPECT_EQ(WorkFolders("ds"), std::vector<std::string>{});
    }
}

}  // namespace
