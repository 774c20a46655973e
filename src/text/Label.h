// The one rule for a participant's or a session's label, wherever it comes from
// (the command line, the window, the history's rows, a dataset's tables): 1 to 32
// ASCII letters and digits. BIDS file names take such a label as it is, and no
// path (no "..", no slash) can be made of one.
#pragma once

#include <cstddef>
#include <string_view>

constexpr std::size_t kLongestLabel = 32;

constexpr bool IsLabel(std::string_view label)
{
    if (label.empty() || label.size() > kLongestLabel)
        return false;
    for (const char c : label)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}
