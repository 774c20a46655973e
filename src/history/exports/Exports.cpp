#include "history/exports/Exports.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "history/Csv.h"
#include "history/Paths.h"
#include "history/bids/Bids.h"
#include "history/sqlite/SqliteHistory.h"
#include "platform/File.h"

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

// A dataset this program wrote: its description says so.
bool IsOurDataset(const fs::path& folder)
{
    const auto description = File::ReadAll(Utf8Of(folder / "dataset_description.json"));
    return description && description->find("\"GeneratedBy\": [{\"Name\": \"kbr_dorin\"") != std::string::npos;
}

bool IsRealFolder(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

std::vector<fs::path> Entries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// What of the new dataset at work the dataset at folder holds already: a
// participant's session of the same label ("sub-07 ses-2"), or a participant's
// runs without sessions ("sub-07"); or anything in the way that is not a folder.
std::vector<std::string> Clashes(const fs::path& work, const fs::path& folder)
{
    std::vector<std::string> clashes;
    std::error_code ignored;
    for (const fs::path& subject : Entries(work)) {
        const std::string name = Utf8Of(subject.filename());
        if (name.rfind("sub-", 0) != 0 || !fs::exists(fs::symlink_status(folder / subject.filename(), ignored)))
            continue;
        if (!IsRealFolder(folder / subject.filename())) {
            clashes.push_back(name);
            continue;
        }
        for (const fs::path& part : Entries(subject)) {
            if (!IsRealFolder(part))
                continue;
            if (fs::exists(fs::symlink_status(folder / subject.filename() / part.filename(), ignored))) {
                const std::string session = Utf8Of(part.filename());
                clashes.push_back(session == "beh" ? name : name + " " + session);
            }
        }
    }
    return clashes;
}

// The lines of a TSV table, each split at its tabs.
std::vector<std::vector<std::string>> Table(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::vector<std::string> row;
        for (std::size_t from = at;;) {
            const std::size_t tab = text.find('\t', from);
            if (tab == std::string::npos || tab >= end) {
                row.push_back(text.substr(from, end - from));
                break;
            }
            row.push_back(text.substr(from, tab - from));
            from = tab + 1;
        }
        rows.push_back(std::move(row));
        at = end + 1;
    }
    return rows;
}

// Two tables of the same first column joined: the columns of both, the rows of
// the first, then those of the second whose first field the first has not; a field
// either lacks is n/a.
std::string JoinTables(const std::string& kept, const std::string& added)
{
    const auto a = Table(kept), b = Table(added);
    if (a.empty() || b.empty())
        return a.empty() ? added : kept;
    std::vector<std::string> columns = a[0];
    for (const std::string& column : b[0])
        if (std::find(columns.begin(), columns.end(), column) == columns.end())
            columns.push_back(column);
    auto field = [](const std::vector<std::string>& header, const std::vector<std::string>& row, const std::string& column) {
        const auto at = std::find(header.begin(), header.end(), column);
        const auto i = static_cast<std::size_t>(at - header.begin());
        return at == header.end() || i >= row.size() ? std::string("n/a") : row[i];
    };
    std::string out;
    for (const std::string& column : columns)
        out += (out.empty() ? "" : "\t") + column;
    out += "\n";
    std::set<std::string> firsts;
    auto add = [&](const std::vector<std::string>& header, const std::vector<std::string>& row) {
        if (row.empty() || row[0].empty() || !firsts.insert(row[0]).second)
            return;
        std::string line;
        for (const std::string& column : columns)
            line += (line.empty() ? "" : "\t") + field(header, row, column);
        out += line + "\n";
    };
    for (std::size_t i = 1; i < a.size(); ++i)
        add(a[0], a[i]);
    for (std::size_t i = 1; i < b.size(); ++i)
        add(b[0], b[i]);
    return out;
}

// Two JSON sidecars of a table, one key to a line as this program writes them,
// joined: the keys of the first, then those of the second it has not.
std::string JoinSidecars(const std::string& kept, const std::string& added)
{
    std::vector<std::string> lines;
    std::set<std::string> keys;
    for (const std::string* text : {&kept, &added}) {
        std::size_t at = 0;
        while (at < text->size()) {
            const std::size_t end = std::min(text->find('\n', at), text->size());
            std::string line = text->substr(at, end - at);
            at = end + 1;
            if (line.size() < 3 || line.compare(0, 3, "  \"") != 0)
                continue;  // the braces
            if (line.back() == ',')
                line.pop_back();
            const std::string key = line.substr(0, line.find("\":") + 1);
            if (keys.insert(key).second)
                lines.push_back(line);
        }
    }
    std::string out = "{\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
    return out + "}\n";
}

// Puts what the new dataset at work adds into the one at folder, whose clashes
// were looked for: its participants' folders, or their new sessions' folders, moved
// in; its participants and their sessions' tables joined to the ones there.
bool MergeInto(const fs::path& work, const fs::path& folder, std::string* why)
{
    std::error_code code;
    for (const fs::path& subject : Entries(work)) {
        const fs::path there = folder / subject.filename();
        const std::string name = Utf8Of(subject.filename());
        if (name.rfind("sub-", 0) != 0 || !IsRealFolder(subject))
            continue;
        if (!fs::exists(fs::symlink_status(there, code))) {
            fs::rename(subject, there, code);
        } else {
            for (const fs::path& part : Entries(subject)) {
                const fs::path target = there / part.filename();
                if (IsRealFolder(part)) {
                    fs::rename(part, target, code);
                } else if (fs::exists(fs::symlink_status(target, code))) {  // the sessions' table and sidecar
                    const auto kept = File::ReadAll(Utf8Of(target)), added = File::ReadAll(Utf8Of(part));
                    const bool json = part.extension() == ".json";
                    if (!kept || !added ||
                        !File::Replace(Utf8Of(target), json ? JoinSidecars(*kept, *added) : JoinTables(*kept, *added)))
                        code = std::make_error_code(std::errc::io_error);
                } else {
                    fs::rename(part, target, code);
                }
                if (code)
                    break;
            }
        }
        if (code) {
            *why = "cannot write " + Utf8Of(there) + ": " + code.message();
            return false;
        }
    }
    for (const char* table : {"participants.tsv", "participants.json"}) {
        const auto kept = File::ReadAll(Utf8Of(folder / table)), added = File::ReadAll(Utf8Of(work / table));
        if (!added)
            continue;
        const bool json = std::string_view(table).ends_with(".json");
        const std::string joined = !kept ? *added : json ? JoinSidecars(*kept, *added) : JoinTables(*kept, *added);
        if (!File::Replace(Utf8Of(folder / table), joined)) {
            *why = "cannot write " + Utf8Of(folder / table);
            return false;
        }
    }
    return true;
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
        for (const std::string& field : fields)
            line += (line.empty() ? "" : ",") + CsvQuoted(field);
        text += line + "\n";
    }
    std::string why;
    if (!File::ReplaceWith(csvPath, [&](const File::Writer& write) { return write(text); }, &why)) {
        *error = "cannot write " + csvPath + ": " + why;
        return -1;
    }
    return static_cast<int>(ratings.size());
}

// The dataset is built in a working folder beside the target that this run made
// itself: a fresh name, created where nothing stood, its files and folders created
// new inside it, so nothing another user put there (a link, say) is ever written
// through, and nothing but that folder is ever removed. When whole it takes the
// target's name.
int ExportBids(const std::string& databasePath, const std::string& folderPath, std::optional<std::string> label,
               const std::string& version, std::string* error, const std::vector<std::string>& authors)
{
    if (label && !bids::IsLabel(*label)) {
        *error = "the participant label '" + *label + "' is not letters and digits only";
        return -1;
    }
    if (const auto missing = MissingFolderError(folderPath)) {
        *error = *missing;
        return -1;
    }
    std::error_code code;
    const fs::path folder = TargetPath(folderPath), parent = folder.parent_path();
    const fs::file_status there = fs::symlink_status(folder, code);
    // Into a dataset this program wrote, what it does not hold yet is added.
    bool merge = false;
    if (fs::exists(there) && !(fs::is_directory(there) && fs::is_empty(folder, code))) {
        if (!fs::is_directory(there) || !IsOurDataset(folder)) {
            *error = folderPath + " exists and is neither an empty folder nor a dataset this program wrote; name a new one";
            return -1;
        }
        merge = true;
    }
    Problem problem;
    const auto log = SqliteHistory::OpenForReading(databasePath, &problem);
    if (!log) {
        *error = ProblemOfDatabase(databasePath, problem);
        return -1;
    }
    if (!label)
        label = log->Setting(kParticipantSetting).value_or("01");
    if (!bids::IsLabel(*label)) {
        *error = "the participant label '" + *label + "' kept with the history is not letters and digits only";
        return -1;
    }
    const fs::path work = MakeFreshFolder(parent, "." + Utf8Of(folder.filename()) + ".partial-", code);
    if (work.empty()) {
        *error = "cannot write " + folderPath + (code ? ": " + code.message() : "");
        return -1;
    }
    // Each file is made new in this run's own folder and written as its answers are
    // read, a piece at a time.
    struct Files : bids::Sink {
        fs::path work, folder;
        std::unique_ptr<File> file;
        std::uint64_t at = 0;
        std::string pending, path, why;
        bool Flush()
        {
            if (!file->WriteAt(at, pending.data(), pending.size()))
                return Fail("cannot write " + Utf8Of(folder / Utf8Path(path)));
            at += pending.size();
            pending.clear();
            return true;
        }
        bool Fail(const std::string& what)
        {
            why = what;
            return false;
        }
        bool Begin(const std::string& name) override
        {
            path = name;
            std::error_code code;
            for (fs::path made = work; const auto& part : Utf8Path(name).parent_path()) {
                made /= part;
                if (!fs::is_directory(fs::symlink_status(made, code)) && !fs::create_directory(made, code))
                    return Fail("cannot write " + Utf8Of(folder / Utf8Path(name)) + ": " + code.message());
            }
            auto opened =
                File::Open(Utf8Of(work / Utf8Path(name)), FileAccess::Write, FileShare::None, FileCreation::CreateNew);
            if (!opened)
                return Fail("cannot write " + Utf8Of(folder / Utf8Path(name)));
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
    } files;
    files.work = work;
    files.folder = folder;
    auto fail = [&](const std::string& why) {
        *error = why;
        std::error_code ignored;
        files.file.reset();
        fs::remove_all(work, ignored);  // this run's own folder, and nothing else
        return -1;
    };
    bids::DatasetWriter writer(files, *label, version, authors);
    std::vector<KeptSession> sessions;
    std::vector<KeptRating> ratings;
    if (!log->ReadSessions(&sessions) || !log->ReadRatings(&ratings))
        return fail("cannot read " + databasePath);
    writer.SetStudies(sessions, std::move(ratings));
    AnswerQuery query;
    query.bySession = true;
    const bool read = log->ReadAnswers(query, [&](const StoredAnswer& row) { return writer.Add(row); });
    const bool written = writer.Finish();
    if (!written)
        return fail(files.why.empty() ? "cannot write " + folderPath : files.why);
    if (!read)
        return fail("cannot read " + databasePath);
    if (merge) {
        const std::vector<std::string> clashes = Clashes(work, folder);
        if (!clashes.empty()) {
            std::string named;
            for (const std::string& clash : clashes)
                named += (named.empty() ? "" : ", ") + clash;
            return fail(folderPath + " holds " + named + " already, from another history; nothing was added");
        }
        std::string why;
        const bool merged = MergeInto(work, folder, &why);
        fs::remove_all(work, code);  // what is left of this run's own folder
        if (!merged) {
            *error = why;
            return -1;
        }
        return writer.Answers();
    }
    fs::remove(folder, code);  // empty, if it is there at all
    fs::rename(work, folder, code);
    if (code)
        return fail("cannot write " + folderPath + ": " + code.message());
    return writer.Answers();
}

}  // namespace history
