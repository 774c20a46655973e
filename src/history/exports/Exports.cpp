#include "history/exports/Exports.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "history/Csv.h"
#include "history/Paths.h"
#include "history/bids/Bids.h"
#include "history/bids/DatasetLock.h"
#include "history/bids/Merge.h"
#include "history/sqlite/SqliteHistory.h"
#include "platform/File.h"
#include "text/Label.h"

namespace history {

namespace {

// The target's full path, without a slash at its end ("out/").
std::filesystem::path TargetPath(const std::string& target)
{
    std::error_code ignored;
    std::filesystem::path path = std::filesystem::absolute(Utf8Path(target), ignored).lexically_normal();
    if (path.filename().empty())
        path = path.parent_path();
    return path;
}

namespace fs = std::filesystem;

// A folder an export may merge into: a dataset this program wrote (its description
// says so), or one that holds nothing yet but what version control keeps hidden
// there (an empty folder, or one `datalad create` made: .git, .datalad, ...).
bool TakesAMerge(const fs::path& folder)
{
    bool missing = false;
    std::string why;
    const auto description = bids::ReadKept(folder, "", "dataset_description.json", &missing, &why);
    if (description)
        return description->find("\"GeneratedBy\": [{\"Name\": \"kbr_dorin\"") != std::string::npos;
    if (!missing)
        return false;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code))
        if (Utf8Of(entry.path().filename()).rfind('.', 0) != 0)
            return false;
    return !code;
}

// The first of the history's sessions whose participant's or session's label is
// not one (a history carried from elsewhere, or edited): what to say of it.
std::optional<std::string> BadLabel(const std::vector<KeptSession>& sessions)
{
    for (const KeptSession& kept : sessions) {
        const Session& s = kept.session;
        for (const auto& [what, label] : {std::pair{"participant", &s.participant}, std::pair{"label", &s.label}})
            if (!label->empty() && !IsLabel(*label))
                return "session " + std::to_string(s.id) + " of the history has the " + what + " '" + *label +
                       "', which is not 1 to 32 letters and digits; nothing was written";
    }
    return std::nullopt;
}

// Asks stopped now and then, and meanwhile says that this export still works in
// its working folder and holds its lock (see IsLeftBehind and DatasetLock).
class Heartbeat {
public:
    explicit Heartbeat(const std::function<bool()>& stopped) : m_stopped(stopped) {}
    void Beat(const fs::path& work, bids::DatasetLock* lock)
    {
        m_work = work;
        m_lock = lock;
    }
    bool Stopped()
    {
        if (++m_calls % 256 == 0 && std::chrono::steady_clock::now() - m_touched > std::chrono::seconds(10)) {
            m_touched = std::chrono::steady_clock::now();
            if (!m_work.empty())
                Touch(m_work);
            if (m_lock)
                m_lock->Touch();
        }
        return m_stopped && m_stopped();
    }

private:
    const std::function<bool()>& m_stopped;
    fs::path m_work;
    bids::DatasetLock* m_lock = nullptr;
    unsigned m_calls = 0;
    std::chrono::steady_clock::time_point m_touched = std::chrono::steady_clock::now();
};

// Each file is made new in the export's own working folder and written as its
// answers are read, a piece at a time.
struct Files : bids::Sink {
    fs::path work;
    std::string name;  // the dataset's, for what is said
    std::unique_ptr<File> file;
    std::uint64_t at = 0;
    std::string pending, path, why;
    bool Flush()
    {
        if (!file->WriteAt(at, pending.data(), pending.size()))
            return Fail("cannot write " + name + "/" + path);
        at += pending.size();
        pending.clear();
        return true;
    }
    bool Fail(const std::string& what)
    {
        why = what;
        return false;
    }
    bool Begin(const std::string& relative) override
    {
        path = relative;
        std::error_code code;
        for (fs::path made = work; const auto& part : Utf8Path(relative).parent_path()) {
            made /= part;
            if (!fs::is_directory(fs::symlink_status(made, code)) && !fs::create_directory(made, code))
                return Fail("cannot write " + name + "/" + relative + ": " + code.message());
        }
        auto opened =
            File::Open(Utf8Of(work / Utf8Path(relative)), FileAccess::Write, FileShare::None, FileCreation::CreateNew);
        if (!opened)
            return Fail("cannot write " + name + "/" + relative);
        file = std::make_unique<File>(std::move(*opened));
        at = 0;
        return true;
    }
    bool Write(std::string_view text) override
    {
        pending += text;
        return pending.size() < (1 << 16) || Flush();
    }
    bool End() override
    {
        const bool written = Flush();
        file.reset();
        return written;
    }
};

// A working folder of this export's in the dataset's own folder own, which is
// made where it is not there (and made again where another export, finding it
// empty, removed it meanwhile); empty where none can be made.
fs::path WorkFolderIn(const fs::path& own, std::error_code& code)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!fs::exists(fs::symlink_status(own, code)) && !fs::create_directory(own, code) && code)
            continue;
        if (!fs::is_directory(fs::symlink_status(own, code))) {
            code = std::make_error_code(std::errc::not_a_directory);  // a link, a file: not ours
            return {};
        }
        if (fs::path work = MakeOwnFolder(own, bids::kWorkPrefix, code); !work.empty())
            return work;
    }
    return {};
}

// The dataset built in work merged into the one at folder (named name for the
// user), under its lock, after what dead exports left there is finished.
int Merge(const fs::path& folder, const std::string& name, const fs::path& work, const bids::DatasetWriter& writer,
          Heartbeat& heart, const BidsControl& control, std::string* error)
{
    std::error_code code;
    std::string said, tookOver;
    auto lock = bids::DatasetLock::Take(folder / bids::kOwnFolderName, name, control.lockWait,
                                        [&] { return heart.Stopped(); }, &said, &tookOver);
    if (!lock) {
        fs::remove_all(work, code);
        *error = said;
        return -1;
    }
    heart.Beat(work, lock.get());
    std::string note = tookOver;
    if (const int finished = bids::RecoverMerges(folder, work))
        note += (note.empty() ? "" : "; ") + std::string("finished ") +
                (finished == 1 ? "an export" : std::to_string(finished) + " exports") + " into " + name +
                " that had been cut short";
    bids::MergePlan plan;
    if (!bids::PlanMerge(folder, name, work, writer.Identities(), writer.RunAnswers(), &plan, error)) {
        fs::remove_all(work, code);
        return -1;
    }
    if (!bids::CommitMerge(folder, name, work, plan, [&] { return heart.Stopped(); }, error))
        return -1;
    if (control.note)
        *control.note = note;
    return plan.answers;
}

}  // namespace

std::optional<std::string> MissingFolderError(const std::string& target)
{
    std::error_code ignored;
    const std::filesystem::path folder = TargetPath(target).parent_path();
    if (std::filesystem::is_directory(folder, ignored))
        return std::nullopt;
    return "cannot write " + target + ": there is no folder " + Utf8Of(folder);
}

std::unique_ptr<SqliteHistory> OpenForExport(const std::string& databasePath, const std::string& target,
                                             std::string* error)
{
    if (const auto missing = MissingFolderError(target)) {
        *error = *missing;
        return nullptr;
    }
    Problem problem;
    auto log = SqliteHistory::OpenForReading(databasePath, &problem);
    if (!log)
        *error = ProblemOfDatabase(databasePath, problem);
    return log;
}

int ExportCsv(const std::string& databasePath, const std::string& csvPath, std::string* error,
              const std::function<bool()>& stopped)
{
    const auto log = OpenForExport(databasePath, csvPath, error);
    if (!log)
        return -1;
    // Written beside the file and put in its place when whole: an export that fails
    // or is stopped half-way leaves an earlier file of that name as it was.
    int rows = 0;
    bool read = true;
    std::string why;
    const bool written = File::ReplaceWith(
        csvPath,
        [&](const File::Writer& write) {
            std::string chunk = CsvHeader();
            bool ok = true;
            read = log->ForEachAnswer(
                [&](const StoredAnswer& row) {
                    chunk += CsvRow(row);
                    ++rows;
                    if (chunk.size() > (1 << 16)) {
                        ok = write(chunk);
                        chunk.clear();
                    }
                    return ok && !(stopped && stopped());
                });
            return read && ok && !(stopped && stopped()) && write(chunk);
        },
        &why);
    if (!read) {
        *error = "cannot read " + databasePath;
        return -1;
    }
    if (!written) {
        *error = stopped && stopped() ? "stopped; " + csvPath + " is as it was" : "cannot write " + csvPath + ": " + why;
        return -1;
    }
    return rows;
}

int ExportRatings(const std::string& databasePath, const std::string& csvPath, std::string* error)
{
    const auto log = OpenForExport(databasePath, csvPath, error);
    if (!log)
        return -1;
    std::vector<KeptSession> sessions;
    std::vector<KeptRating> ratings;
    if (!log->ReadSessions(&sessions) || !log->ReadRatings(&ratings)) {
        *error = "cannot read " + databasePath;
        return -1;
    }
    std::string text = "session,participant,session_label,protocol,group,utc,local_time,name,scale,value,rt_ms\n";
    for (const KeptRating& kept : ratings) {
        const auto session = std::find_if(sessions.begin(), sessions.end(),
                                          [&](const KeptSession& s) { return s.session.id == kept.session; });
        const Session study = session != sessions.end() ? session->session : Session{};
        const Rating& r = kept.rating;
        const std::string fields[] = {
            kept.session > 0 ? std::to_string(kept.session) : std::string(),
            study.participant,
            study.label,
            study.protocol,
            study.group > 0 ? std::to_string(study.group) : std::string(),
            IsoUtc(r.utcMillis),
            IsoLocal(r.utcMillis, r.utcOffsetMinutes),
            r.name,
            r.scale,
            std::to_string(r.value),
            r.rtMs >= 0 ? std::to_string(r.rtMs) : std::string(),
        };
        std::string line;
        for (const std::string& field : fields) {
            if (!line.empty())
                line += ',';
            line += CsvQuoted(field);
        }
        text += line + "\n";
    }
    std::string why;
    if (!File::ReplaceWith(csvPath, [&](const File::Writer& write) { return write(text); }, &why)) {
        *error = "cannot write " + csvPath + ": " + why;
        return -1;
    }
    return static_cast<int>(ratings.size());
}

// The dataset is built in a working folder that this export made itself (a fresh
// name, created where nothing stood, its files and folders created new inside it),
// so nothing another user put there (a link, say) is ever written through, and
// nothing but that folder is ever removed. A new dataset is built beside the
// target and takes its name when whole; an export into a dataset that is there
// builds inside the dataset's own folder and is merged into it under its lock (see
// bids/Merge.h), also where a dataset took the name meanwhile (another machine's).
int ExportBids(const std::string& databasePath, const std::string& folderPath, std::optional<std::string> label,
               const std::string& version, std::string* error, const std::vector<std::string>& authors,
               const BidsControl& control)
{
    if (label && !IsLabel(*label)) {
        *error = "the participant label '" + *label + "' is not 1 to 32 letters and digits";
        return -1;
    }
    if (const auto missing = MissingFolderError(folderPath)) {
        *error = *missing;
        return -1;
    }
    std::error_code code;
    const fs::path folder = TargetPath(folderPath), parent = folder.parent_path();
    const fs::file_status there = fs::symlink_status(folder, code);
    bool merge = fs::exists(there);
    if (merge && !(fs::is_directory(there) && TakesAMerge(folder))) {
        *error = folderPath + " exists and is neither an empty folder nor a dataset this program wrote; name a new one";
        return -1;
    }
    Problem problem;
    const auto log = SqliteHistory::OpenForReading(databasePath, &problem);
    if (!log) {
        *error = ProblemOfDatabase(databasePath, problem);
        return -1;
    }
    if (!label)
        label = log->Setting(kParticipantSetting).value_or("01");
    if (!IsLabel(*label)) {
        *error = "the participant label '" + *label + "' kept with the history is not 1 to 32 letters and digits";
        return -1;
    }
    std::vector<KeptSession> sessions;
    std::vector<KeptRating> ratings;
    if (!log->ReadSessions(&sessions) || !log->ReadRatings(&ratings)) {
        *error = "cannot read " + databasePath;
        return -1;
    }
    if (const auto bad = BadLabel(sessions)) {
        *error = *bad;
        return -1;
    }
    Heartbeat heart(control.stopped);
    // Where this export works: beside a new dataset, inside one that is there.
    const fs::path own = folder / bids::kOwnFolderName;
    std::string partial = ".";  // (built up: GCC 12 warns wrongly of "." + a temporary)
    partial += Utf8Of(folder.filename());
    partial += ".partial-";
    RemoveLeftBehind(parent, partial, bids::kStaleLock);
    // The dataset's own folder goes again when no export works in it, so that a
    // refused export leaves the dataset as it was.
    struct Tidy {
        const fs::path& own;
        ~Tidy()
        {
            std::error_code ignored;
            if (fs::is_directory(fs::symlink_status(own, ignored)))
                fs::remove(own, ignored);  // only where empty
        }
    } tidy{own};
    const fs::path work = merge ? WorkFolderIn(own, code) : MakeOwnFolder(parent, partial, code);
    if (work.empty()) {
        *error = "cannot write " + folderPath + (code ? ": " + code.message() : "");
        return -1;
    }
    const fs::path tree = merge ? work / "tree" : work;
    heart.Beat(work, nullptr);
    Files files;
    files.work = tree;
    files.name = folderPath;
    auto fail = [&](const std::string& why) {
        *error = why;
        files.file.reset();
        fs::remove_all(work, code);  // this export's own folder, and nothing else
        return -1;
    };
    if (merge && !fs::create_directory(tree, code))
        return fail("cannot write " + folderPath + ": " + code.message());
    bids::DatasetWriter writer(files, *label, version, authors);
    writer.SetStudies(sessions, std::move(ratings));
    AnswerQuery query;
    query.bySession = true;
    const bool read = log->ReadAnswers(query, [&](const StoredAnswer& row) { return writer.Add(row) && !heart.Stopped(); });
    const bool written = writer.Finish();
    if (heart.Stopped())
        return fail("stopped; " + folderPath + " is as it was");
    if (!written)
        return fail(files.why.empty() ? "cannot write " + folderPath : files.why);
    if (!read)
        return fail("cannot read " + databasePath);
    if (!merge) {
        fs::rename(work, folder, code);
        if (!code)
            return writer.Answers();
        // Another export made it meanwhile: merged into that one.
        std::error_code ignored;
        if (!(fs::is_directory(fs::symlink_status(folder, ignored)) && TakesAMerge(folder)))
            return fail("cannot write " + folderPath + ": " + code.message());
        const fs::path moved = WorkFolderIn(own, code);
        if (!moved.empty())
            fs::rename(work, moved / "tree", code);
        if (moved.empty() || code) {
            if (!moved.empty())
                fs::remove_all(moved, code);
            return fail("cannot write " + folderPath + ": " + code.message());
        }
        return Merge(folder, folderPath, moved, writer, heart, control, error);
    }
    return Merge(folder, folderPath, work, writer, heart, control, error);
}

}  // namespace history
