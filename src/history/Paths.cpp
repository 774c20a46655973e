#include "history/Paths.h"

#include <random>

namespace history {

std::filesystem::path Utf8Path(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

std::filesystem::path MakeFreshFolder(const std::filesystem::path& parent, const std::string& prefix,
                                      std::error_code& code)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto name = parent / Utf8Path(prefix + std::to_string(random() % 1'000'000'000u));
        if (std::filesystem::create_directory(name, code))  // false where anything stood by that name
            return name;
        if (code)
            break;
    }
    return {};
}

}  // namespace history
