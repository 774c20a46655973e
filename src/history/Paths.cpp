/*
 * Converts paths to and from UTF-8 and manages working folders whose names tell who owns them.
 * MakeOwnFolder writes prefix, machine, process and random digits into the name, and OwnerOf reads
 * the same layout back for IsLeftBehind, so the two must change together. RemoveLeftBehind puts
 * the entries of a parent to that test. Touch renews the write time, by which IsLeftBehind judges
 * folders made on another machine.
 */
#include "history/Paths.h"

#include <random>

#include "platform/Process.h"

namespace history {

namespace fs = std::filesystem;

namespace {

// The machine's name as a folder's name may hold it.
std::string MachineInName()
{
    // IsLeftBehind compares with this cleaned form too, so "lab 3" is "lab_3" both when naming a
    // folder and when recognising it.
    std::string name = MachineName();
    for (char& c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-'))
            c = '_';
    return name;
}

// The machine and process a working folder's name gives (prefix, machine, '-',
// process, '-', digits); false where it is not such a name.
bool OwnerOf(const std::string& name, const std::string& prefix, std::string* machine, long* process)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = name.substr(prefix.size());
    // Read from the right, as the machine's name may hold '-' itself: "lab-3-4711-52083" gives
    // "lab-3" and 4711.
    const auto last = rest.rfind('-');
    if (last == std::string::npos || last == 0)
        return false;
    const auto before = rest.rfind('-', last - 1);
    if (before == std::string::npos || before == 0)
        return false;
    const std::string digits = rest.substr(last + 1), number = rest.substr(before + 1, last - before - 1);
    auto allDigits = [](const std::string& text) {
        return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!allDigits(digits) || !allDigits(number))
        return false;
    *machine = rest.substr(0, before);
    *process = std::stol(number);
    return true;
}

}  // namespace

fs::path Utf8Path(const std::string& name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}
std::string Utf8Of(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

fs::path MakeOwnFolder(const fs::path& parent, const std::string& prefix, std::error_code& code)
{
    std::random_device random;
    const std::string owner = prefix + MachineInName() + "-" + std::to_string(ProcessNumber()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto name = parent / Utf8Path(owner + std::to_string(random() % 1'000'000'000u));
        if (fs::create_directory(name, code))  // false where anything stood by that name
            return name;
        // A taken name without an error draws another number; an error, such as a missing parent,
        // would only repeat.
        if (code)
            break;
    }
    return {};
}

bool IsLeftBehind(const fs::path& folder, const std::string& prefix, std::chrono::seconds stale)
{
    std::string machine;
    long process = 0;
    std::error_code code;
    // symlink_status looks at the link itself, so a link to a folder does not pass as one.
    if (!OwnerOf(Utf8Of(folder.filename()), prefix, &machine, &process) ||
        !fs::is_directory(fs::symlink_status(folder, code)))
        return false;
    // A process number means something only on its own machine; here the folder's age does not
    // count, however long the run has been idle.
    if (machine == MachineInName())
        return ProcessIsGone(process);
    const auto touched = fs::last_write_time(folder, code);
    // A write time that cannot be read leaves the folder in place.
    return !code && fs::file_time_type::clock::now() - touched > stale;
}

void RemoveLeftBehind(const fs::path& parent, const std::string& prefix, std::chrono::seconds stale)
{
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(parent, code))
        if (IsLeftBehind(entry.path(), prefix, stale))
            fs::remove_all(entry.path(), code);  // links inside are removed, never followed
}

void Touch(const fs::path& folder)
{
    std::error_code ignored;
    fs::last_write_time(folder, fs::file_time_type::clock::now(), ignored);
}

}  // namespace history
