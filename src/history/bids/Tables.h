// The tables and sidecars a BIDS dataset shares between the exports pooled into it
// (participants.tsv, sub-<label>_sessions.tsv and their JSON): read as a lab may
// have saved them (a spreadsheet's byte-order mark, CRLF line ends, a sidecar
// laid out by hand), joined, and written back in the dataset's own form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace history::bids {

// A TSV table: its header, its rows (each split at its tabs), and the form it was
// saved in.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    bool crlf = false;  // its lines end in CR LF
    bool bom = false;   // it begins with UTF-8's byte-order mark
};

// The table in text; nullopt where it has no header (empty), or a NUL byte (not text).
std::optional<Table> ReadTable(std::string_view text);
// The table as text, in its own form.
std::string WriteTable(const Table& table);

// added joined to kept by their first column, in kept's form: kept's columns, then
// added's new ones; kept's rows, then added's whose first field kept has not. A
// row both have keeps kept's fields, but takes added's where kept says n/a (or
// lacks the column), or everywhere added has one where addedWins (the export's
// own rows, brought again). A field a row lacks is n/a.
Table JoinTables(const Table& kept, const Table& added, bool addedWins);

// A JSON object's members, as their keys (quoted, as written) and their values'
// text as written; nullopt where the text is not one object.
using Members = std::vector<std::pair<std::string, std::string>>;
std::optional<Members> ReadMembers(std::string_view json);
// A sidecar's text: one member to a line, as this program writes them.
std::string WriteMembers(const Members& members, bool crlf = false);
// added's members joined to kept's: kept's, then added's that kept has not, in
// kept's line ends; nullopt where kept is not a JSON object.
std::optional<std::string> JoinSidecars(std::string_view kept, std::string_view added);
// A member's value where it is a plain text ("abc"); nullopt where there is none.
std::optional<std::string> TextMember(const Members& members, std::string_view key);

}  // namespace history::bids
