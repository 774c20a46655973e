/*
 * Turns the text of a protocol file into a Protocol, or into one message with the line at fault.
 * Read checks the size, has TooDeep count the nesting and only then gives the text to the TOML
 * reader; ReadColumn and ReadStep take the parsed tables apart. The functions that return a Fault
 * share a convention: nothing returned means all is well, and a caller passes a Fault straight up,
 * so the first one ends the reading. ReadProtocol works on a local Protocol, so a half-filled one
 * is not handed out.
 */
#include "study/ProtocolFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <vector>

// The TOML reader, header-only, without exceptions: what it cannot read comes back
// as a result with the error's place.
#define TOML_EXCEPTIONS 0
// Both macros must come before the include. With exceptions on, toml::parse would throw and return
// a plain table, and Read's test of the result and its error() would not fit.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include "text/Language.h"

namespace study {

namespace {

constexpr int kMostSeries = 20;
constexpr int kLongestPause = 3600;  // s

// A fault of the file, with its line.
struct Fault {
    // Counted from 1. A missing key has no place of its own, so its fault carries the line of the
    // table that lacks it, or 1 at the top level.
    int line;
    std::string what;
};

int LineOf(const toml::node& node)
{
    return static_cast<int>(std::max<toml::source_index>(node.source().begin.line, 1));
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Fails on a key the table may not have (a misspelt key would otherwise be
// ignored without a word).
std::optional<Fault> OnlyKeys(const toml::table& table, std::initializer_list<std::string_view> allowed,
                              std::string_view what)
{
    // The table is walked in the order of its keys, not of the file: of two unknown keys, the one
    // that sorts first is reported.
    for (auto&& [key, value] : table) {
        if (std::find(allowed.begin(), allowed.end(), key.str()) != allowed.end())
            continue;
        std::string list;
        for (std::string_view name : allowed)
            list += (list.empty() ? "" : ", ") + std::string(name);
        return Fault{LineOf(value), Quoted(key.str()) + " is not a key of " + std::string(what) + " (" + list + ")"};
    }
    return std::nullopt;
}

// A missing optional key leaves *out untouched, so a caller can set a default first, as ReadStep
// does with the name kss. An empty text is accepted here; callers that need more check it
// themselves.
std::optional<Fault> ReadString(const toml::table& table, std::string_view key, bool required, int line,
                                std::string* out)
{
    const toml::node* node = table.get(key);
    if (!node) {
        if (required)
            return Fault{line, "it needs " + std::string(key) + " = \"...\""};
        return std::nullopt;
    }
    const auto* text = node->as_string();
    if (!text)
        return Fault{LineOf(*node), std::string(key) + " must be a text in quotes"};
    *out = text->get();
    return std::nullopt;
}

// A missing key is no fault and leaves *out as it was, which for the flags of a new Step is false.
std::optional<Fault> ReadBool(const toml::table& table, std::string_view key, bool* out)
{
    const toml::node* node = table.get(key);
    if (!node)
        return std::nullopt;
    const auto* value = node->as_boolean();
    if (!value)
        return Fault{LineOf(*node), std::string(key) + " must be true or false"};
    *out = value->get();
    return std::nullopt;
}

// The key is required, and both ends of the range are allowed. The range is checked on the
// reader's 64-bit value before it is narrowed to int, so a huge number cannot wrap into it. 3.0 is
// a float to the reader and is refused.
std::optional<Fault> ReadNumber(const toml::table& table, std::string_view key, int least, int most, int line,
                                int* out)
{
    const toml::node* node = table.get(key);
    if (!node)
        return Fault{line, "it needs " + std::string(key) + " = a whole number from " + std::to_string(least) +
                               " to " + std::to_string(most)};
    const auto* value = node->as_integer();
    if (!value || value->get() < least || value->get() > most)
        return Fault{LineOf(*node), std::string(key) + " must be a whole number from " + std::to_string(least) +
                                        " to " + std::to_string(most)};
    *out = static_cast<int>(value->get());
    return std::nullopt;
}

// A text in the four languages: a table of en, ru, lt and lt-latin, at least one.
std::optional<Fault> ReadTexts(const toml::table& table, std::string_view key, bool required, int line,
                               Texts* texts)
{
    const toml::node* node = table.get(key);
    if (!node) {
        if (required)
            return Fault{line, "it needs its " + std::string(key) + " (" + std::string(key) + ".en = \"...\")"};
        return std::nullopt;
    }
    const auto* languages = node->as_table();
    if (!languages)
        return Fault{LineOf(*node), std::string(key) + " must name its languages (" + std::string(key) +
                                        ".en = \"...\", " + std::string(key) + ".lt = \"...\")"};
    // Comes before the texts are read, so that a misspelt language is named and not reported as a
    // text missing in every language.
    if (auto fault = OnlyKeys(*languages, {"en", "ru", "lt", "lt-latin"}, "a text's languages"))
        return fault;
    const std::pair<std::string_view, std::string*> into[] = {
        {"en", &texts->english}, {"ru", &texts->russian}, {"lt", &texts->lithuanian},
        {"lt-latin", &texts->lithuanianLatin}};
    for (const auto& [language, out] : into)
        if (auto fault = ReadString(*languages, language, false, line, out))
            return fault;
    if (texts->Empty())
        return Fault{LineOf(*node), std::string(key) + " has no text in any language"};
    return std::nullopt;
}

constexpr const char* kLanguageLetters =
    "language must be the pages' language: \"E\" (English), \"R\" (Russian), \"L\" (Lithuanian) or \"T\" "
    "(Lithuanian in Latin letters)";

// Passes sleep_2, but not 2nd, _x or a name of 33 characters. The unsigned char matters: isalpha
// and isalnum are undefined for the negative values that bytes beyond ASCII can have as char.
bool IsColumnName(const std::string& name)
{
    return !name.empty() && name.size() <= 32 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::optional<Fault> ReadColumn(const toml::table& table, Column* column)
{
    const int line = LineOf(table);
    if (auto fault = OnlyKeys(table, {"name", "description", "levels", "question"}, "a [[column]]"))
        return fault;
    if (auto fault = ReadString(table, "name", true, line, &column->name))
        return fault;
    if (!IsColumnName(column->name) || column->name == "participant_id")
        return Fault{LineOf(*table.get("name")), "a column's name is letters, digits and _, beginning with a "
                                                 "letter, and not participant_id"};
    if (auto fault = ReadString(table, "description", true, line, &column->description))
        return fault;
    if (auto fault = ReadTexts(table, "question", false, line, &column->question))
        return fault;
    // Without the key, levels stays empty, which means that any text will do. An empty list is
    // refused, as it would come out the same.
    if (const toml::node* node = table.get("levels")) {
        const auto* levels = node->as_array();
        if (!levels || levels->empty())
            return Fault{LineOf(*node), "levels must be a list of texts ([\"F\", \"M\"])"};
        if (levels->size() > 9)
            return Fault{LineOf(*node), "levels are at most 9, each chosen by its digit"};
        for (const toml::node& level : *levels) {
            const auto* text = level.as_string();
            if (!text || text->get().empty())
                return Fault{LineOf(*node), "levels must be a list of texts ([\"F\", \"M\"])"};
            column->levels.push_back(text->get());
        }
    }
    return std::nullopt;
}

// Fills step from one [[step]] table. The type is read first because it decides which keys are
// allowed; counterbalance is common to all types and comes next. Each branch checks the table's
// keys before reading its own, so a key of another type, such as mode in a pause, is reported and
// not ignored.
std::optional<Fault> ReadStep(const toml::table& table, Step* step)
{
    const int line = LineOf(table);
    step->line = line;
    std::string type;
    if (auto fault = ReadString(table, "type", true, line, &type))
        return fault;
    if (auto fault = ReadBool(table, "counterbalance", &step->counterbalanced))
        return fault;
    if (type == "instructions") {
        step->kind = StepKind::Instructions;
        if (auto fault = OnlyKeys(table, {"type", "counterbalance", "text"}, "an instructions step"))
            return fault;
        return ReadTexts(table, "text", true, line, &step->text);
    }
    if (type == "rating") {
        step->kind = StepKind::Rating;
        if (auto fault = OnlyKeys(table, {"type", "counterbalance", "scale", "name", "question"}, "a rating step"))
            return fault;
        std::string scale;
        if (auto fault = ReadString(table, "scale", true, line, &scale))
            return fault;
        if (scale == "kss") {
            step->scale = Scale::Kss;
            // A default, which stands unless the table gives a name.
            step->name = "kss";
            if (const toml::node* question = table.get("question"))
                return Fault{LineOf(*question), "the Karolinska Sleepiness Scale asks its own question"};
        } else if (scale == "0-10") {
            step->scale = Scale::ZeroToTen;
            if (auto fault = ReadTexts(table, "question", true, line, &step->text))
                return fault;
        } else {
            return Fault{LineOf(*table.get("scale")), "unknown scale " + Quoted(scale) + " (kss, 0-10)"};
        }
        if (auto fault = ReadString(table, "name", step->scale == Scale::ZeroToTen, line, &step->name))
            return fault;
        // Can fail only with a name in the table, since kss passes and a 0-10 rating has to give
        // one; the dereferenced get below relies on that.
        if (!IsColumnName(step->name))
            return Fault{LineOf(*table.get("name")),
                         "a rating's name is letters, digits and _, beginning with a letter"};
        return std::nullopt;
    }
    if (type == "pvt" || type == "pvt-b") {
        step->kind = StepKind::Pvt;
        step->test = type == "pvt" ? pvt::Test::Pvt : pvt::Test::PvtB;
        if (auto fault = OnlyKeys(table, {"type", "counterbalance", "practice", "feedback"}, "a PVT step"))
            return fault;
        if (auto fault = ReadBool(table, "feedback", &step->feedback))
            return fault;
        return ReadBool(table, "practice", &step->practice);
    }
    if (type == "series") {
        step->kind = StepKind::Series;
        if (auto fault = OnlyKeys(table, {"type", "counterbalance", "mode", "count", "feedback"}, "a series step"))
            return fault;
        if (auto fault = ReadBool(table, "feedback", &step->feedback))
            return fault;
        std::string mode;
        if (auto fault = ReadString(table, "mode", true, line, &mode))
            return fault;
        const std::optional<Mode> known = ModeOfName(mode);
        // The PVT has step types of its own, so its mode is refused for a series.
        if (!known || *known == Mode::Pvt)
            return Fault{LineOf(*table.get("mode")), "unknown mode " + Quoted(mode) + " (A, B, C)"};
        step->mode = *known;
        return ReadNumber(table, "count", 1, kMostSeries, line, &step->series);
    }
    if (type == "pause") {
        step->kind = StepKind::Pause;
        if (auto fault = OnlyKeys(table, {"type", "counterbalance", "seconds", "text"}, "a pause step"))
            return fault;
        if (auto fault = ReadNumber(table, "seconds", 1, kLongestPause, line, &step->seconds))
            return fault;
        return ReadTexts(table, "text", false, line, &step->text);
    }
    return Fault{LineOf(*table.get("type")),
                 "unknown step type " + Quoted(type) + " (instructions, rating, pvt, pvt-b, series, pause)"};
}

// The TOML reader limits how deeply arrays and inline tables nest, but not the parts
// of a dotted key ("a.b.c = 1"), each of which it reads a level deeper: a key of
// 100,000 parts overflows its stack. So before it sees the text, every key (a
// table's header, a key = value, inside inline tables too) is counted with the
// tables it lies in, and the brackets' nesting with it, in one pass over the text.
constexpr int kDeepestKey = 16;     // a protocol's deepest is 3: [[step]] text.en = "..."
constexpr int kDeepestNesting = 32;  // a protocol's deepest is 1: levels = ["F", "M"]

// Walks the text as a small state machine, not as a full TOML reader, and leaves malformed text
// for the reader to report. key tells whether a key or a value comes next; open holds the brackets
// not yet closed, and depth the sum of their keys' parts. A key is measured as header + depth +
// its own parts: under [[step]], text = { en = "..." } makes 1 + 1 + 1 = 3, the same as text.en.
std::optional<Fault> TooDeep(std::string_view text)
{
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    // Skips a quoted text that begins at i (basic or literal, on one line or many).
    auto skipQuoted = [&] {
        const char quote = text[i];
        // Two quotes alone are an empty text: multi is false and the second quote closes it.
        const bool multi = text.substr(i, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
        i += multi ? 3 : 1;
        while (i < n) {
            if (text[i] == '\n') {
                ++line;
                if (!multi)
                    return;  // the reader names the fault
            }
            // In a basic text the character after a backslash is passed over with it, so an
            // escaped quote does not end the text. In a literal text a backslash is an ordinary
            // character.
            if (quote == '"' && text[i] == '\\') {
                i += 2;
                continue;
            }
            if (text[i] == quote && (!multi || text.substr(i, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''"))) {
                i += multi ? 3 : 1;
                return;
            }
            ++i;
        }
    };
    auto skipComment = [&] {
        while (i < n && text[i] != '\n')
            ++i;
    };
    // The parts of the key that begins at i: bare or quoted, joined by dots.
    auto keyParts = [&] {
        // Blanks may stand around the dots, and a dot within quotes does not divide: a . "b.c" has
        // 2 parts.
        int parts = 0;
        for (;;) {
            skipBlanks();
            if (i < n && (text[i] == '"' || text[i] == '\''))
                skipQuoted();
            else
                while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '-'))
                    ++i;
            ++parts;
            skipBlanks();
            // Counting stops one past the limit, at 17 parts, which is enough for tooDeep to
            // refuse the key.
            if (i >= n || text[i] != '.' || parts > kDeepestKey)
                return parts;
            ++i;
        }
    };
    int header = 0;          // the parts of the latest [table] header
    struct Open {
        char bracket;  // '{' or '['
        int parts;     // of the key it is the value of
    };
    std::vector<Open> open;
    int depth = 0;           // the parts of the keys of every bracket open
    int pending = 0;         // the parts of the key whose value comes next
    bool key = true;         // a key comes next
    auto tooDeep = [&](int parts) {
        return header + depth + parts > kDeepestKey
                   ? std::optional<Fault>(Fault{line, "a key of more than " + std::to_string(kDeepestKey) +
                                                          " parts, tables within it counted, which no protocol needs"})
                   : std::nullopt;
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            // The end of a line brings a key only outside all brackets: an array may run over
            // several lines, and what follows in it is still a value.
            key = key || open.empty();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            skipComment();
        } else if (key && open.empty() && c == '[') {
            i += text.substr(i, 2) == "[[" ? 2 : 1;
            header = 0;  // counted alone: a header is a path from the top
            header = keyParts();
            if (auto fault = tooDeep(0))
                return fault;
            skipComment();  // the header's ]] and any comment: the reader checks them
        } else if (key && c != '}') {
            const int parts = keyParts();
            if (auto fault = tooDeep(parts))
                return fault;
            pending = parts;
            // This also keeps the loop moving. Where a character that no key begins with stands in
            // a key's place, keyParts may not advance i, but with key false the next pass takes a
            // branch that does.
            key = false;
            if (i < n && text[i] == '=')
                ++i;
        } else if (c == '"' || c == '\'') {
            skipQuoted();
        } else if (c == '{' || c == '[') {
            open.push_back({c, pending});
            // The bracket takes over the parts of its key, and pending drops to 0, so that in a =
            // [[1]] the inner array does not count a again.
            depth += pending;
            pending = 0;
            if (static_cast<int>(open.size()) > kDeepestNesting)
                return Fault{line, "brackets nested more than " + std::to_string(kDeepestNesting) +
                                       " deep, which no protocol needs"};
            key = c == '{';
            ++i;
        } else if (c == '}' || c == ']') {
            // A closing bracket too many, or of the other kind, is no fault here, but back() and
            // pop_back() need an open one.
            if (!open.empty()) {
                depth -= open.back().parts;
                open.pop_back();
            }
            key = false;
            ++i;
        } else if (c == ',') {
            // Within an inline table a key comes next; within an array a value.
            key = !open.empty() && open.back().bracket == '{';
            ++i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

std::optional<Fault> Read(std::string_view text, Protocol* protocol)
{
    if (text.size() > kLargestProtocol)
        return Fault{1, kTooLarge};
    // Has to stay ahead of toml::parse: afterwards it would be too late for a text that overflows
    // the reader's stack.
    if (auto fault = TooDeep(text))
        return fault;
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        return Fault{static_cast<int>(std::max<toml::source_index>(error.source().begin.line, 1)),
                     "not readable as TOML: " + std::string(error.description())};
    }
    const toml::table& top = parsed.table();
    // Looked at before the other keys, so that a TOML file of another sort is told it is no
    // protocol instead of being faulted for an unknown key. is_array_of_tables also ensures that
    // each node has a table for the dereferenced as_table() in the loop over the steps.
    const toml::node* steps = top.get("step");
    if (!steps || !steps->is_array_of_tables())
        return Fault{steps ? LineOf(*steps) : 1,
                     "not a protocol: it has no [[step]] (see docs/studies.md for the format)"};
    if (auto fault = OnlyKeys(top, {"name", "language", "column", "step"}, "a protocol"))
        return fault;
    if (const toml::node* language = top.get("language")) {
        const auto* letter = language->as_string();
        if (!letter || !IsLanguageLetter(letter->get()))
            return Fault{LineOf(*language), kLanguageLetters};
        protocol->language = letter->get()[0];
    }
    if (auto fault = ReadString(top, "name", true, 1, &protocol->name))
        return fault;
    if (protocol->name.empty() || protocol->name.find_first_of("\t\r\n") != std::string::npos)
        return Fault{LineOf(*top.get("name")), "the protocol's name must be one line, not empty"};
    if (const toml::node* columns = top.get("column")) {
        if (!columns->is_array_of_tables())
            return Fault{LineOf(*columns), "column must be given as [[column]] tables"};
        std::set<std::string> names;
        for (const toml::node& node : *columns->as_array()) {
            Column column;
            if (auto fault = ReadColumn(*node.as_table(), &column))
                return fault;
            // insert gives false in second for a name already there. Case counts, so age and Age
            // are two columns.
            if (!names.insert(column.name).second)
                return Fault{LineOf(node), "a second column " + Quoted(column.name)};
            protocol->columns.push_back(std::move(column));
        }
    }
    for (const toml::node& node : *steps->as_array()) {
        Step step;
        if (auto fault = ReadStep(*node.as_table(), &step))
            return fault;
        protocol->steps.push_back(std::move(step));
    }
    return std::nullopt;
}

}  // namespace

bool ReadProtocol(std::string_view text, Protocol* protocol, std::string* error)
{
    Protocol read;
    if (auto fault = Read(text, &read)) {
        *error = "line " + std::to_string(fault->line) + ": " + fault->what;
        return false;
    }
    *protocol = std::move(read);
    return true;
}

}  // namespace study
