#include "study/Protocol.h"

#include <algorithm>
#include <cctype>

namespace study {

bool Texts::Empty() const
{
    return english.empty() && russian.empty() && lithuanian.empty() && lithuanianLatin.empty();
}

const std::string& Texts::In(char language) const
{
    const std::string& chosen = language == 'R'   ? russian
                                : language == 'L' ? lithuanian
                                : language == 'T' ? lithuanianLatin
                                                  : english;
    if (!chosen.empty())
        return chosen;
    if (!english.empty())
        return english;
    for (const std::string* text : {&russian, &lithuanian, &lithuanianLatin})
        if (!text->empty())
            return *text;
    return english;
}

bool IsLabel(const std::string& label)
{
    return !label.empty() && label.size() <= 32 &&
           std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) && c < 0x80; });
}

}  // namespace study
