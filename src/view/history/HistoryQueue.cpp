// The history queue: answers handed over by the paint that showed them, written
// after it.
#include "view/history/HistoryQueue.h"

#include <iterator>

#include "text/Language.h"

namespace {

// ProblemText finds the row by its distance from Problem::Locked, so the rows must follow the
// order of that enum. The last row serves any value outside the table and must stay last.
constexpr LangText kHistoryProblemText[] = {
    // locked
    {"History not kept: 'kbr_dorin.db' is in use by another program.",
     "Istorija ne vedetsa: 'kbr_dorin.db' zanjat drugoj programmoj.",
     "Istorija nerašoma: 'kbr_dorin.db' naudoja kita programa.",
     "Istorija nerasoma: 'kbr_dorin.db' naudoja kita programa."},
    // read-only
    {"History not kept: 'kbr_dorin.db' or its folder is read-only.",
     "Istorija ne vedetsa: 'kbr_dorin.db' ili papka tol'ko dlja chtenija.",
     "Istorija nerašoma: 'kbr_dorin.db' ar aplankas tik skaitomas.",
     "Istorija nerasoma: 'kbr_dorin.db' ar aplankas tik skaitomas."},
    // full
    {"History not kept: the disk is full.", "Istorija ne vedetsa: disk perepolnen.",
     "Istorija nerašoma: diskas pilnas.", "Istorija nerasoma: diskas pilnas."},
    // corrupt
    {"History not kept: 'kbr_dorin.db' is damaged; it is left as it is.",
     "Istorija ne vedetsa: 'kbr_dorin.db' isporchen; on ostavlen kak est'.",
     "Istorija nerašoma: 'kbr_dorin.db' pažeistas; jis paliktas koks yra.",
     "Istorija nerasoma: 'kbr_dorin.db' pazeistas; jis paliktas koks yra."},
    // newer
    {"History not kept: 'kbr_dorin.db' is from a newer version of the program.",
     "Istorija ne vedetsa: 'kbr_dorin.db' ot bolee novoj versii programmy.",
     "Istorija nerašoma: 'kbr_dorin.db' iš naujesnės programos versijos.",
     "Istorija nerasoma: 'kbr_dorin.db' is naujesnes programos versijos."},
    // a link not followed
    {"History not kept: link 'kbr_dorin.db' not followed: others could change it.",
     "Istorija ne vedetsa: ssqlka 'kbr_dorin.db' ne ispol'zuetsa: ee mogut smenit'.",
     "Istorija nerašoma: nuoroda 'kbr_dorin.db' nenaudojama: ją gali pakeisti kiti.",
     "Istorija nerasoma: nuoroda 'kbr_dorin.db' nenaudojama: ja gali pakeisti kiti."},
    // not a file
    {"History not kept: 'kbr_dorin.db' is not a file.", "Istorija ne vedetsa: 'kbr_dorin.db' ne fajl.",
     "Istorija nerašoma: 'kbr_dorin.db' nėra failas.", "Istorija nerasoma: 'kbr_dorin.db' nera failas."},
    // anything else
    {"History not kept: 'kbr_dorin.db' cannot be used.", "Istorija ne vedetsa: 'kbr_dorin.db' nel'zja ispol'zovat'.",
     "Istorija nerašoma: 'kbr_dorin.db' negalima naudoti.", "Istorija nerasoma: 'kbr_dorin.db' negalima naudoti."},
};

constexpr LangText kHistoryWaitingText = {
    "'kbr_dorin.db' is in use by another program: answers are kept once it is free.",
    "'kbr_dorin.db' zanjat drugoj programmoj: otvety zapishutsa, kogda on osvoboditsa.",
    "'kbr_dorin.db' naudoja kita programa: atsakymai bus įrašyti, kai jis atsilaisvins.",
    "'kbr_dorin.db' naudoja kita programa: atsakymai bus irasyti, kai jis atsilaisvins."};

// Answers waiting for a database another program holds are kept in memory up to
// this many (some weeks of daily play); older ones give way to newer ones.
constexpr std::size_t kMostWaitingAnswers = 100000;

}  // namespace

// Only queues; the posted task calls Write later, so the paint does not wait for the database. The
// task holds this, so the queue object must still exist when it runs.
void HistoryQueue::Hand(std::optional<history::Answer> answer, std::optional<history::Series> series)
{
    m_queue.push_back({std::move(answer), std::move(series)});
    m_platform.window.PostTask([this] { Write(false); });
}

void HistoryQueue::HandRating(const history::Rating& rating)
{
    m_queue.push_back({std::nullopt, std::nullopt, rating});
    m_platform.window.PostTask([this] { Write(false); });
}

// Goes through the queue like the answers, so the end of a session is written after the answers
// handed over before it.
void HistoryQueue::HandSessionEnd(bool early, std::int64_t utcMillis, int utcOffsetMinutes)
{
    m_queue.push_back({std::nullopt, std::nullopt, std::nullopt, SessionEnd{early, utcMillis, utcOffsetMinutes}});
    m_platform.window.PostTask([this] { Write(false); });
}

// Goes straight to the log, ahead of anything still queued, and does nothing without one.
void HistoryQueue::BeginSession(const history::Session& session)
{
    if (m_platform.history)
        m_platform.history->BeginSession(session);
}

// Writes one entry by the first part that is set; a series beside an answer goes in the same call.
// An entry with none of the first three must hold an end, since it is read unchecked. Write has
// made sure that the history exists.
history::Problem HistoryQueue::Keep(const Handed& handed)
{
    history::Log& log = *m_platform.history;
    if (handed.answer)
        return log.Add(*handed.answer, handed.series ? &*handed.series : nullptr);
    if (handed.series)
        return log.AddSeries(*handed.series);
    if (handed.rating)
        return log.AddRating(*handed.rating);
    return log.EndSession(handed.end->early, handed.end->utcMillis, handed.end->utcOffsetMinutes);
}

// An empty result can also mean that no history is being kept.
std::optional<std::string> HistoryQueue::Setting(const std::string& key) const
{
    return Keeping() ? m_platform.history->Setting(key) : std::nullopt;
}

void HistoryQueue::SetSetting(const std::string& key, const std::string& value)
{
    if (Keeping())
        m_platform.history->SetSetting(key, value);
}

// Writes entries in order until one fails, then removes those written. With three queued and the
// second locked, written is 1: the first is erased and the other two wait in order. When ending is
// true the same work is done without notices or repaints.
void HistoryQueue::Write(bool ending)
{
    CVeskDoc& doc = m_doc;
    std::size_t written = 0;
    // written advances only past entries that were kept, so after a break it is both their number
    // and the index of the first one left.
    for (; written < m_queue.size(); ++written) {
        if (doc.m_nHistoryProblem != 0 || !m_platform.history)
            break;
        const Handed& logged = m_queue[written];
        const history::Problem problem = Keep(logged);
        if (problem == history::Problem::None)
            continue;
        // Locked is the one problem that leaves m_nHistoryProblem alone; that is why the queue
        // survives below and a later Write tries again.
        if (problem == history::Problem::Locked) {
            // Another program holds the database: this answer and those after it
            // wait, and are written after the next answer (or at the end) when the
            // database is free again. Said once.
            if (!doc.m_bHistoryWaited && !ending) {
                doc.m_bHistoryWaited = true;
                doc.m_nNotices |= notice::kHistoryWaiting;
                m_platform.window.Invalidate(true);
            }
            break;
        }
        // Said once; the game goes on without the history. A program on its way out
        // says nothing: the answers it would have kept are lost either way.
        doc.m_nHistoryProblem = static_cast<int>(problem);
        if (!ending) {
            doc.m_nNotices |= notice::kHistoryStopped;
            m_platform.window.Invalidate(true);
        }
        break;
    }
    // A lasting problem ends the writing for good as far as this function goes: the loop stops at
    // once while the value is not 0, so waiting entries would never leave and are dropped.
    if (doc.m_nHistoryProblem != 0)
        m_queue.clear();
    else
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(written));
    // Counts entries of every kind, not just answers. At 100001 the oldest one goes; the
    // subtraction from end() is valid only because the size was checked first.
    if (m_queue.size() > kMostWaitingAnswers)
        m_queue.erase(m_queue.begin(),
                             m_queue.end() - static_cast<std::ptrdiff_t>(kMostWaitingAnswers));
}

const char* HistoryQueue::WaitingText() const
{
    return ChooseText(m_doc.m_chLanguage, kHistoryWaitingText);
}

// Locked gives index 0 and the value two above it gives 2, the full disk. Values below Locked or
// past the table fall back to the last row, so the index stays in range.
const char* HistoryQueue::ProblemText() const
{
    const CVeskDoc& doc = m_doc;
    const int index = doc.m_nHistoryProblem - static_cast<int>(history::Problem::Locked);
    const int last = static_cast<int>(std::size(kHistoryProblemText)) - 1;
    return ChooseText(doc.m_chLanguage, kHistoryProblemText[index < 0 || index > last ? last : index]);
}
