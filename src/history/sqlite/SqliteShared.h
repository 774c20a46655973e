// What the store's parts share: prepared statements and the texts its columns keep.
// Internal to the store.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace history::store {

// A series that counts: neither it nor its session is excluded.
inline constexpr const char* kSeriesCounts =
    "series.excluded = 0 AND coalesce((SELECT excluded FROM session WHERE id = series.session), 0) = 0";

// A prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves m_stmt null and the reason in m_code, so ask Prepared() when the
    // code is wanted. SQLite compiles the text at once; it need not outlive the constructor.
    Statement(sqlite3* db, const char* sql) { m_code = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int Prepared() const { return m_code; }
    sqlite3_stmt* operator*() const { return m_stmt; }
    // A plain int converts equally well to either number overload and would not compile, hence the
    // std::int64_t{...} at the callers.
    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void Bind(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be bound.
    void Bind(int i, const std::string& v) { sqlite3_bind_text(m_stmt, i, v.c_str(), -1, SQLITE_TRANSIENT); }
    void BindOrNull(int i, int v)
    {
        if (v < 0)
            sqlite3_bind_null(m_stmt, i);
        else
            sqlite3_bind_int64(m_stmt, i, v);
    }
    int Step() { return sqlite3_step(m_stmt); }
    std::int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    int IntOr(int col, int none) const
    {
        return sqlite3_column_type(m_stmt, col) == SQLITE_NULL ? none : sqlite3_column_int(m_stmt, col);
    }
    double Real(int col) const { return sqlite3_column_double(m_stmt, col); }
    // NULL and empty text both come back as "".
    std::string Text(int col) const
    {
        const auto* text = sqlite3_column_text(m_stmt, col);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_code = SQLITE_OK;
};

// Writes {250, 310} as "250 310", which ParseTimes reads back.
inline std::string TimesText(const std::vector<int>& times)
{
    std::string text;
    for (int t : times)
        text += (text.empty() ? "" : " ") + std::to_string(t);
    return text;
}

// Stops at the first thing that is not an int; empty text gives no times.
inline std::vector<int> ParseTimes(const std::string& text)
{
    std::vector<int> times;
    std::istringstream in(text);
    for (int t; in >> t;)
        times.push_back(t);
    return times;
}

inline int Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace history::store
