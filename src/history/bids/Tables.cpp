/*
 * Parses, merges and writes two text formats, tab-separated tables and JSON objects, carrying
 * fields and JSON values as the text they were read as. For tables, ReadTable cuts the text into a
 * Table, JoinTables matches the rows of two of them by first field, and WriteTable turns the
 * result back into text. For JSON, ReadMembers slices an object into raw key and value texts by
 * means of TextEnd and ValueEnd, and JoinSidecars merges two such lists and hands them to
 * WriteMembers. Nothing is shared between calls, and text that cannot be read comes back as
 * nullopt.
 */
#include "history/bids/Tables.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace history::bids {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr const char* kNone = "n/a";

bool Blank(char c)
{
    // The four blanks JSON allows between its tokens.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t SkipBlanks(std::string_view text, std::size_t at)
{
    // Stops at text.size() when only blanks are left, so callers compare the result with the size
    // before they index.
    while (at < text.size() && Blank(text[at]))
        ++at;
    return at;
}

// Where the JSON text that begins at at (its quote) ends; npos where it does not.
std::size_t TextEnd(std::string_view json, std::size_t at)
{
    for (std::size_t i = at + 1; i < json.size(); ++i) {
        // Steps over the escaped character too, so that the inner quote of "a\"b" does not end the
        // text. What follows the backslash is not looked at.
        if (json[i] == '\\')
            ++i;
        else if (json[i] == '"')
            return i + 1;
        else if (static_cast<unsigned char>(json[i]) < 0x20)
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

// Where the JSON value that begins at at ends; npos where none begins there. Objects
// and arrays are followed by their brackets, without recursion, however deep.
std::size_t ValueEnd(std::string_view json, std::size_t at)
{
    if (at >= json.size())
        return std::string_view::npos;
    if (json[at] == '"')
        return TextEnd(json, at);
    if (json[at] == '{' || json[at] == '[') {
        // The brackets still to be closed, innermost last: for {"a":[1]} it grows to "}" and "}]",
        // then shrinks back to empty, which marks the end. What stands between the brackets is not
        // checked, apart from its texts.
        std::string closers;
        for (std::size_t i = at; i < json.size();) {
            const char c = json[i];
            // Texts are jumped whole, so that a bracket inside one is not counted.
            if (c == '"') {
                i = TextEnd(json, i);
                if (i == std::string_view::npos)
                    return i;
                continue;
            }
            if (c == '{' || c == '[') {
                closers += c == '{' ? '}' : ']';
            } else if (c == '}' || c == ']') {
                if (closers.empty() || closers.back() != c)
                    return std::string_view::npos;
                closers.pop_back();
                if (closers.empty())
                    return i + 1;
            }
            ++i;
        }
        return std::string_view::npos;
    }
    std::size_t end = at;  // a number, true, false or null
    while (end < json.size() && (std::isalnum(static_cast<unsigned char>(json[end])) || json[end] == '.' ||
                                 json[end] == '-' || json[end] == '+'))
        ++end;
    // An empty run means no value at all, as in {"a":}.
    return end == at ? std::string_view::npos : end;
}

bool IsNone(const std::string& field)
{
    return field.empty() || field == kNone;
}

}  // namespace

std::optional<Table> ReadTable(std::string_view text)
{
    Table table;
    // Taken off before the split, or the first column's name would begin with these bytes and
    // match no other table's.
    if (text.substr(0, kBom.size()) == kBom) {
        table.bom = true;
        text.remove_prefix(kBom.size());
    }
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    // A single CR LF anywhere sets this for the whole table, so mixed line ends are written back
    // as CR LF throughout.
    table.crlf = text.find("\r\n") != std::string_view::npos;
    std::size_t at = 0;
    bool header = true;
    while (at < text.size()) {
        // A last line without a line end runs to the end of the text; at then passes the size by
        // one, which ends the loop.
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Empty lines are dropped, so the header is the first line with anything in it and every
        // row has at least one field.
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        // Empty fields are kept: "a", two tabs and "b" give three fields. Rows are not padded or
        // cut to the header's length, so users of rows must check an index first.
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.emplace_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        if (header)
            table.columns = std::move(fields);
        else
            table.rows.push_back(std::move(fields));
        header = false;
    }
    if (table.columns.empty())
        return std::nullopt;
    return table;
}

std::string WriteTable(const Table& table)
{
    const char* end = table.crlf ? "\r\n" : "\n";
    std::string text = table.bom ? std::string(kBom) : std::string();
    auto line = [&](const std::vector<std::string>& fields) {
        // Fields go out unescaped and so must hold no tab or line break themselves.
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i ? "\t" : "") + fields[i];
        text += end;
    };
    line(table.columns);
    for (const auto& row : table.rows)
        line(row);
    return text;
}

Table JoinTables(const Table& kept, const Table& added, bool addedWins)
{
    Table joined;
    joined.crlf = kept.crlf;
    joined.bom = kept.bom;
    joined.columns = kept.columns;
    for (const std::string& column : added.columns)
        if (std::find(joined.columns.begin(), joined.columns.end(), column) == joined.columns.end())
            joined.columns.push_back(column);
    // Where each of the joined columns is in a table's rows.
    auto places = [&](const Table& table) {
        // A column the table lacks gets the index one past its last, which field() answers with
        // n/a for a row no longer than its header. With id, age kept and id, sex added, the joined
        // columns are id, age, sex; inKept is 0, 1, 2 and inAdded is 0, 2, 1.
        std::vector<std::size_t> at;
        for (const std::string& column : joined.columns)
            at.push_back(static_cast<std::size_t>(
                std::find(table.columns.begin(), table.columns.end(), column) - table.columns.begin()));
        return at;
    };
    const std::vector<std::size_t> inKept = places(kept), inAdded = places(added);
    auto field = [](const std::vector<std::string>& row, std::size_t at) {
        return at < row.size() ? row[at] : std::string(kNone);
    };
    // Points into added.rows, which outlives the map. emplace leaves an existing entry alone, so
    // the first of several rows with one key counts.
    std::map<std::string, const std::vector<std::string>*> addedRows;
    for (const auto& row : added.rows)
        if (!row.empty())
            addedRows.emplace(row[0], &row);
    // Shared by both loops: in the first it drops kept's repeated keys, in the second it also
    // passes over added's rows that were already merged.
    std::set<std::string> keys;
    for (const auto& row : kept.rows) {
        if (row.empty() || !keys.insert(row[0]).second)
            continue;
        const auto other = addedRows.find(row[0]);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < joined.columns.size(); ++i) {
            std::string mine = field(row, inKept[i]);
            if (other != addedRows.end()) {
                const std::string theirs = field(*other->second, inAdded[i]);
                // An n/a in added never erases a value, even where addedWins: 34 against n/a stays
                // 34, while 34 against 35 becomes 35 only with addedWins.
                if (!IsNone(theirs) && (addedWins || IsNone(mine)))
                    mine = theirs;
            }
            // Empty fields become n/a here, also in rows that only kept has.
            out.push_back(IsNone(mine) ? kNone : mine);
        }
        joined.rows.push_back(std::move(out));
    }
    for (const auto& row : added.rows) {
        if (row.empty() || !keys.insert(row[0]).second)
            continue;
        std::vector<std::string> out;
        for (std::size_t i = 0; i < joined.columns.size(); ++i) {
            const std::string theirs = field(row, inAdded[i]);
            out.push_back(IsNone(theirs) ? kNone : theirs);
        }
        joined.rows.push_back(std::move(out));
    }
    return joined;
}

std::optional<Members> ReadMembers(std::string_view json)
{
    if (json.substr(0, kBom.size()) == kBom)
        json.remove_prefix(kBom.size());
    Members members;
    std::size_t at = SkipBlanks(json, 0);
    if (at >= json.size() || json[at] != '{')
        return std::nullopt;
    at = SkipBlanks(json, at + 1);
    // The empty object is settled here because the loop below demands a key on each turn, which
    // also refuses a comma before the closing brace.
    if (at < json.size() && json[at] == '}') {
        at = SkipBlanks(json, at + 1);
        // Only blanks may follow the closing brace.
        return at == json.size() ? std::optional(members) : std::nullopt;
    }
    for (;;) {
        if (at >= json.size() || json[at] != '"')
            return std::nullopt;
        const std::size_t keyEnd = TextEnd(json, at);
        if (keyEnd == std::string_view::npos)
            return std::nullopt;
        std::string key(json.substr(at, keyEnd - at));
        at = SkipBlanks(json, keyEnd);
        if (at >= json.size() || json[at] != ':')
            return std::nullopt;
        at = SkipBlanks(json, at + 1);
        const std::size_t valueEnd = ValueEnd(json, at);
        if (valueEnd == std::string_view::npos)
            return std::nullopt;
        // Stored as raw slices, so a number such as 1.50 or a nested object laid out by hand keeps
        // its exact spelling. Repeated keys are all kept, in order.
        members.emplace_back(std::move(key), std::string(json.substr(at, valueEnd - at)));
        at = SkipBlanks(json, valueEnd);
        if (at < json.size() && json[at] == ',') {
            at = SkipBlanks(json, at + 1);
            continue;
        }
        if (at >= json.size() || json[at] != '}')
            return std::nullopt;
        at = SkipBlanks(json, at + 1);
        return at == json.size() ? std::optional(members) : std::nullopt;
    }
}

std::string WriteMembers(const Members& members, bool crlf)
{
    const std::string end = crlf ? "\r\n" : "\n";
    std::string json = "{" + end;
    // The last member takes no comma. Line breaks inside a nested value stay as they were,
    // whatever crlf says.
    for (std::size_t i = 0; i < members.size(); ++i)
        json += "  " + members[i].first + ": " + members[i].second + (i + 1 < members.size() ? "," : "") + end;
    return json + "}" + end;
}

std::optional<std::string> JoinSidecars(std::string_view kept, std::string_view added)
{
    std::optional<Members> joined = ReadMembers(kept);
    if (!joined)
        return std::nullopt;
    const std::size_t before = joined->size();
    // An added text that cannot be read counts as having no members, so kept comes back unchanged.
    // Keys are compared as written, escapes included, and since joined grows during the loop, the
    // first of added's repeated keys wins.
    for (auto& member : ReadMembers(added).value_or(Members{}))
        if (std::none_of(joined->begin(), joined->end(), [&](const auto& m) { return m.first == member.first; }))
            joined->push_back(std::move(member));
    // Members are only ever appended, so an equal size proves that nothing changed.
    if (joined->size() == before)
        return std::string(kept);  // nothing new: as it was, to the byte
    return WriteMembers(*joined, kept.find("\r\n") != std::string_view::npos);
}

std::optional<std::string> TextMember(const Members& members, std::string_view key)
{
    // Members hold their keys with the quotes on, so the key sought needs them too.
    const std::string quoted = "\"" + std::string(key) + "\"";
    for (const auto& [name, value] : members)
        if (name == quoted && value.size() >= 2 && value.front() == '"' && value.find('\\') == std::string::npos)
            return value.substr(1, value.size() - 2);
    return std::nullopt;
}

}  // namespace history::bids
