// Paths as the history's files and exports name them: UTF-8 in the program,
// whatever the system's own narrow encoding; and the working folders of a run,
// which a run that was killed leaves behind for the next to remove.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace history {

std::filesystem::path Utf8Path(const std::string& name);
std::string Utf8Of(const std::filesystem::path& path);

// A working folder in parent that this run made itself and names as its own:
// prefix, the machine, this process and a fresh number ("prefix" "lab-3-4711-52083"),
// created where nothing stood; empty when none could be made (code says why).
std::filesystem::path MakeOwnFolder(const std::filesystem::path& parent, const std::string& prefix,
                                    std::error_code& code);
// A working folder of prefix (as MakeOwnFolder names them) whose run is gone: its
// process is gone from this machine, or, made on another machine, it has not been
// touched for stale. False for anything else, a link above all.
bool IsLeftBehind(const std::filesystem::path& folder, const std::string& prefix, std::chrono::seconds stale);
// Removes the working folders of prefix in parent whose runs are gone, and nothing else.
void RemoveLeftBehind(const std::filesystem::path& parent, const std::string& prefix, std::chrono::seconds stale);
// Says that the run of a working folder still works in it (see IsLeftBehind).
void Touch(const std::filesystem::path& folder);

}  // namespace history
