#include "history/exports/Exports.h"

#include <filesystem>
#include <memory>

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

}  // namespace

std::optional<std::string> MissingFolderError(const std::string& target)
{
    std::error_code ignored;
    const std::filesystem::path folder = TargetPath(target).parent_path();
    if (std::filesystem::is_directory(folder, ignored))
        return std::nullopt;
    return "cannot write " + target + ": there is no folder " + Utf8Of(folder);
}

int ExportCsv(const std::string& databasePath, const std::string& csvPath, std::string* error,
              const std::function<bool()>& stopped)
{
    if (const auto missing = MissingFolderError(csvPath)) {
        *error = *missing;
        return -1;
    }
    Problem problem;
    const auto log = SqliteHistory::OpenForReading(databasePath, &problem);
    if (!log) {
        *error = ProblemOfDatabase(databasePath, problem);
        return -1;
    }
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

// The dataset is built in a working folder beside the target that this run made
// itself: a fresh name, created where nothing stood, its files and folders created
// new inside it, so nothing another user put there (a link, say) is ever written
// through, and nothing but that folder is ever removed. When whole it takes the
// target's name.
int ExportBids(const std::string& databasePath, const std::string& folderPath, std::optional<std::string> label,
               const std::string& version, std::string* error, const std::vector<std::string>& authors)
{
    namespace fs = std::filesystem;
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
    if (fs::exists(there) && !(fs::is_directory(there) && fs::is_empty(folder, code))) {
        *error = folderPath + " exists and is not an empty folder; name a new one";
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
    AnswerQuery query;
    query.bySession = true;
    const bool read = log->ReadAnswers(query, [&](const StoredAnswer& row) { return writer.Add(row); });
    const bool written = writer.Finish();
    if (!written)
        return fail(files.why.empty() ? "cannot write " + folderPath : files.why);
    if (!read)
        return fail("cannot read " + databasePath);
    fs::remove(folder, code);  // empty, if it is there at all
    fs::rename(work, folder, code);
    if (code)
        return fail("cannot write " + folderPath + ": " + code.message());
    return writer.Answers();
}

}  // namespace history
