// Paths as the history's files and exports name them: UTF-8 in the program,
// whatever the system's own narrow encoding.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace history {

std::filesystem::path Utf8Path(const std::string& name);
std::string Utf8Of(const std::filesystem::path& path);
// A folder in parent that this run made itself: a fresh name (prefix and digits),
// created where nothing stood; empty when none could be made (code says why).
std::filesystem::path MakeFreshFolder(const std::filesystem::path& parent, const std::string& prefix,
                                      std::error_code& code);

}  // namespace history
