// A history that only appends each answer to a CSV file as it comes, in the
// export's columns: for a build that keeps no history of its own, so that its
// answers can still be read back by a script (the timing benchmarks read the
// Windows build's times this way).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "history/HistoryLog.h"

namespace history {

class CsvLog : public Log {
public:
    // Appends to the file at path (as the C library opens it), with the header row
    // when it is new or empty; Open gives null when it cannot be written.
    static std::unique_ptr<CsvLog> Open(const std::string& path);
    ~CsvLog() override;
    CsvLog(const CsvLog&) = delete;
    CsvLog& operator=(const CsvLog&) = delete;

    Problem Add(const Answer& answer, const Series* series) override;
    Problem AddSeries(const Series& series) override;
    void BeginSession(const Session& session) override;

private:
    explicit CsvLog(std::FILE* file, std::int64_t nextId) : m_file(file), m_nextId(nextId) {}
    std::FILE* m_file;
    std::int64_t m_nextId;
    Session m_session;
};

}  // namespace history
