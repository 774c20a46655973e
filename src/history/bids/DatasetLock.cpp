/*
 * Lets one export at a time write into a dataset by means of a lock file created exclusively. Take
 * loops: it tries to create the file, and where one stands it reads the holder from its text, then
 * removes a stale lock through TakeOver, waits, or gives up with a message. Ownership is the
 * file's text, not an open handle, so TakeOver and the destructor compare the text before they
 * remove the lock. Staleness also goes by the file's modification time, which is why a long holder
 * has to call Touch.
 */
#include "history/bids/DatasetLock.h"

#include <chrono>
#include <random>
#include <thread>

#include "history/Csv.h"
#include "history/Paths.h"
#include "platform/File.h"
#include "platform/Process.h"

namespace history::bids {

namespace fs = std::filesystem;

namespace {

// Who holds a lock, as its text says.
struct Holder {
    std::string machine;
    long process = 0;
    std::string since;
};

// Splits each line at its first space, so "machine lab 3" gives the machine "lab 3". Other keys,
// such as the heading line's, are passed over, and a process that is not all digits stays 0, which
// Take never counts as gone.
Holder HolderOf(const std::string& text)
{
    Holder holder;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "machine")
            holder.machine = value;
        else if (key == "process" && !value.empty() && value.size() < 19 &&
                 value.find_first_not_of("0123456789") == std::string::npos)
            holder.process = std::stol(value);
        else if (key == "since")
            holder.since = value;
    }
    return holder;
}

// A time that cannot be read counts as age 0, so a lock that vanished meanwhile is not judged
// stale by its age.
std::chrono::seconds AgeOf(const fs::path& path)
{
    std::error_code code;
    const auto touched = fs::last_write_time(path, code);
    if (code)
        return std::chrono::seconds(0);
    return std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - touched);
}

std::optional<std::string> TextOf(const fs::path& path, ReadFault* fault)
{
    return ::File::Read(Utf8Of(path), 4096, LinkRule::Never, fault);
}

// Removes the stale lock whose text is held, unless another taker was first: the
// takers take turns through a second file made the same way.
bool TakeOver(const fs::path& lock, const std::string& held)
{
    const fs::path turn = fs::path(lock) += ".takeover";
    // The turn is the file's existence, not an open handle: it lasts until the remove below, and
    // another taker's exclusive creation fails meanwhile.
    if (!::File::Open(Utf8Of(turn), FileAccess::Write, FileShare::Allowed, FileCreation::CreateNew)) {
        std::error_code ignored;
        // Clearing an abandoned turn still returns false; Take comes round again and competes for
        // a new one.
        if (AgeOf(turn) > std::chrono::minutes(1))  // a taker killed in its turn
            fs::remove(turn, ignored);
        return false;
    }
    ReadFault fault;
    // Read again inside the turn, as the lock may have been released and made anew since held was
    // read.
    const auto now = TextOf(lock, &fault);
    std::error_code code;
    const bool removed = now && *now == held && fs::remove(lock, code);
    fs::remove(turn, code);
    return removed;
}

}  // namespace

std::unique_ptr<DatasetLock> DatasetLock::Take(const fs::path& own, const std::string& name,
                                                std::chrono::milliseconds wait, const std::function<bool()>& stopped,
                                                std::string* said, std::string* tookOver)
{
    const fs::path path = own / "lock";
    const auto now = std::chrono::system_clock::now();
    std::random_device random;
    // The nonce helps to tell apart two locks taken by one process in the same moment, so that
    // equal texts mean the same taking and not just the same holder.
    const std::string text =
        "kbr_dorin export\nmachine " + MachineName() + "\nprocess " + std::to_string(ProcessNumber()) + "\nsince " +
        IsoUtc(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()) + "\nnonce " +
        std::to_string(random()) + "\n";
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (auto file = ::File::Open(Utf8Of(path), FileAccess::Write, FileShare::Allowed, FileCreation::CreateNew)) {
            if (!file->WriteAt(0, text.data(), text.size())) {
                std::error_code ignored;
                // Left there, an empty or half-written lock would hold up other exports until it
                // went stale.
                fs::remove(path, ignored);
                *said = "cannot write " + name + ": its lock could not be written";
                return nullptr;
            }
            return std::unique_ptr<DatasetLock>(new DatasetLock(path, text));
        }
        ReadFault fault = ReadFault::None;
        const auto held = TextOf(path, &fault);
        if (!held && fault == ReadFault::Missing) {
            // Released meanwhile, or the folder it is made in was removed by an
            // export that found it empty: made again.
            std::error_code code;
            if (!fs::is_directory(fs::symlink_status(own, code)))
                fs::create_directory(own, code);
            if (std::chrono::steady_clock::now() > deadline) {
                *said = "cannot write " + name + ": its lock cannot be made";
                return nullptr;
            }
            continue;
        }
        // Locked and Other are waited out like a held lock; any other fault ends the attempt at
        // once.
        if (!held && fault != ReadFault::Locked && fault != ReadFault::Other) {
            *said = name + "/" + kOwnFolderName + "/lock is not a lock this program made (" + SaidOf(fault) +
                    "); nothing was added";
            return nullptr;
        }
        const Holder holder = HolderOf(held.value_or(""));
        // A process number means something only on its own machine, so a holder elsewhere is
        // judged by age alone.
        const bool gone = holder.process > 0 && holder.machine == MachineName() && ProcessIsGone(holder.process);
        const auto age = AgeOf(path);
        // The age must exceed kStaleLock: 600 seconds still waits, 601 is taken over and reported
        // as 10 minutes. The loop then has to win the creation like any other taker.
        if ((gone || age > kStaleLock) && held && TakeOver(path, *held)) {
            *tookOver = "took over the lock of " + name + " left by process " + std::to_string(holder.process) +
                        " on " + (holder.machine.empty() ? "an unknown machine" : holder.machine) +
                        (gone ? ", which is gone" : ", untouched for " + std::to_string(age.count() / 60) + " minutes");
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline || (stopped && stopped())) {
            *said = name + " is being written by another export (process " + std::to_string(holder.process) + " on " +
                    (holder.machine.empty() ? "an unknown machine" : holder.machine) +
                    (holder.since.empty() ? "" : ", since " + holder.since) + "); nothing was added: try again when it is done";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

DatasetLock::~DatasetLock()
{
    ReadFault fault;
    if (const auto text = TextOf(m_path, &fault); text && *text == m_text) {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
}

void DatasetLock::Touch()
{
    history::Touch(m_path);
}

}  // namespace history::bids
