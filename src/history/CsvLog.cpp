#include "history/CsvLog.h"

#include "history/Csv.h"

namespace history {

std::unique_ptr<CsvLog> CsvLog::Open(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return nullptr;
    std::fseek(file, 0, SEEK_END);
    if (std::ftell(file) == 0) {
        const std::string header = CsvHeader();
        std::fwrite(header.data(), 1, header.size(), file);
        std::fflush(file);
    }
    return std::unique_ptr<CsvLog>(new CsvLog(file, 1));
}

CsvLog::~CsvLog()
{
    std::fclose(m_file);
}

Problem CsvLog::Add(const Answer& answer, const Series*)
{
    const std::string row = CsvRow({m_nextId++, answer, m_session});
    // Each row whole on the disk at once: a reader may look at any moment.
    if (std::fwrite(row.data(), 1, row.size(), m_file) != row.size() || std::fflush(m_file) != 0)
        return Problem::Full;
    return Problem::None;
}

Problem CsvLog::AddSeries(const Series&)
{
    return Problem::None;  // the file keeps answers only
}

void CsvLog::BeginSession(const Session& session)
{
    m_session = session;
    m_session.id = 1;  // the file's one run, as far as it knows
}

}  // namespace history
