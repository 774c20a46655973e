// The lock that exports into one dataset share, also from several machines on a
// folder shared between them, where advisory locks may not hold: a file made with
// exclusive creation in the dataset's own folder (.kbr_dorin/lock), naming the
// machine, the process and the moment it was taken. Its holder touches it while it
// works. A lock whose process is gone from this machine, or that nobody has touched
// for kStaleLock (its holder's machine was switched off, say), is taken over.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace history::bids {

// The dataset's own hidden folder: the exports' lock, their work and their journals.
constexpr const char* kOwnFolderName = ".kbr_dorin";
constexpr std::chrono::minutes kStaleLock{10};

class DatasetLock {
public:
    // Takes the lock in the dataset's own folder own, waiting up to wait for the
    // export that holds it; null, with what to say (who holds it, since when), where
    // it could not be taken in that time, or stopped said to give up. name: the
    // dataset as the user named it. *tookOver says so where a stale lock was taken over.
    static std::unique_ptr<DatasetLock> Take(const std::filesystem::path& own, const std::string& name,
                                             std::chrono::milliseconds wait, const std::function<bool()>& stopped,
                                             std::string* said, std::string* tookOver);
    ~DatasetLock();  // released, unless another took it over meanwhile
    DatasetLock(const DatasetLock&) = delete;
    DatasetLock& operator=(const DatasetLock&) = delete;

    // Says the holder still works; called now and then while it is held.
    void Touch();

private:
    DatasetLock(std::filesystem::path path, std::string text) : m_path(std::move(path)), m_text(std::move(text)) {}

    std::filesystem::path m_path;
    std::string m_text;  // what it says: ours, as long as it says so
};

}  // namespace history::bids
