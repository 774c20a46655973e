/*
 * Chooses the wording to show in a language and proposes a new label where a session is held
 * already. Texts::In and AskedIn go down a chain of fallbacks and return references into their
 * object, which must outlive them. ProposeSession finds out whether there is a clash and leaves
 * the new label to NewSessionLabel.
 */
#include "study/Protocol.h"
#include "study/Plan.h"

#include <algorithm>
#include <cctype>

namespace study {

bool Texts::Empty() const
{
    return english.empty() && russian.empty() && lithuanian.empty() && lithuanianLatin.empty();
}

const std::string& Column::AskedIn(char language) const
{
    const std::string& own = language == 'R'   ? question.russian
                             : language == 'L' ? question.lithuanian
                             : language == 'T' ? question.lithuanianLatin
                                               : question.english;
    // Texts::In would not do here: for a question given in Russian alone it returns the Russian
    // text, where this goes on to the description.
    if (!own.empty())
        return own;
    if (!question.english.empty())
        return question.english;
    return description.empty() ? name : description;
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

std::string ProposeSession(const Plan& plan)
{
    if (plan.participant.empty() || (plan.protocol.empty() && plan.session.empty()))
        return {};
    std::vector<std::string> labels;
    bool clash = false;
    for (const HeldSession& held : plan.held)
        if (held.participant == plan.participant) {
            // All of the participant's labels are collected, not just the clashing one, because a
            // new number must exceed the highest.
            labels.push_back(held.session);
            clash = clash || held.session == plan.session;
        }
    return clash ? NewSessionLabel(labels, plan.session) : std::string();
}

std::string NewSessionLabel(const std::vector<std::string>& held, const std::string& asked)
{
    auto isNumber = [](const std::string& label) {
        // At most nine digits, so that std::stol and the + 1 stay within a 32-bit long.
        return !label.empty() && label.size() <= 9 &&
               std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    auto isHeld = [&](const std::string& label) { return std::find(held.begin(), held.end(), label) != held.end(); };
    if (asked.empty() || isNumber(asked)) {
        // An unnamed session counts as the first.
        long highest = 1;
        std::size_t width = asked.size();
        for (const std::string& label : held)
            if (isNumber(label)) {
                highest = std::max(highest, std::stol(label));
                width = std::max(width, label.size());
            }
        // With 01 asked for and 01 and 02 held, highest is 2 and the label becomes 03; after 09
        // comes 10, already wide enough.
        std::string next = std::to_string(highest + 1);
        // Kept as wide as the labels given ("02" after "01").
        if (!asked.empty() && asked[0] == '0' && next.size() < width)
            next.insert(0, width - next.size(), '0');
        return next;
    }
    const std::string stem = asked.substr(0, 30);  // room for two digits
    // Asked for day with day and day2 held, this returns day3. It ends because held is finite.
    for (int n = 2;; ++n)
        if (const std::string label = stem + std::to_string(n); !isHeld(label))
            return label;
}

}  // namespace study
