// Files on POSIX. The share modes of the records code are emulated with advisory
// locks (flock), which every running copy of the program takes the same way.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/File.h"

namespace {

// The folder a path lies in ("." for a bare name).
std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A link only the user can have made: owned by the user, in a folder of the user's
// (or the system's) that nobody else may write to.
bool TrustedLink(const std::string& name, const struct stat& link)
{
    struct stat folder {};
    if (::stat(FolderOf(name).c_str(), &folder) != 0)
        return false;
    const uid_t me = ::geteuid();
    return link.st_uid == me && (folder.st_uid == me || folder.st_uid == 0) &&
           (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Where the name leads: the name itself, or the target of a link that is followed;
// nullopt for a refused link.
std::optional<std::string> Resolve(const std::string& name)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return name;
    if (!TrustedLink(name, st))
        return std::nullopt;
    if (char* real = ::realpath(name.c_str(), nullptr)) {
        std::string target(real);
        std::free(real);
        return target;
    }
    // A link to a file that does not exist yet: the file it names, created on save.
    char target[PATH_MAX];
    const ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return std::nullopt;
    std::string path(target, static_cast<std::size_t>(n));
    if (path[0] != '/' && FolderOf(name) != ".")
        path = FolderOf(name) + "/" + path;
    return path;
}

// Removes what replacements of path killed half-way left beside it (see ReplaceWith).
void RemoveLeftovers(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1) + ".new-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string leftover = folder + "/" + name;
        const int fd = ::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(leftover.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<File> File::Open(const std::string& name, FileAccess access, FileShare share, FileCreation creation)
{
    const auto path = creation == FileCreation::CreateNew ? std::optional(name) : Resolve(name);
    if (!path)
        return std::nullopt;
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;  // non-blocking: a FIFO must not hang us
    flags |= access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
    if (creation != FileCreation::OpenExisting)
        flags |= O_CREAT;
    if (creation == FileCreation::CreateNew)
        flags |= O_EXCL;

    const int fd = ::open(path->c_str(), flags, 0644);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const int lock = share == FileShare::None ? LOCK_EX : LOCK_SH;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, lock | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // Truncate only once the share mode is granted, so a holder's data is never cut.
    if (creation == FileCreation::CreateAlways && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return File(fd, creation == FileCreation::CreateAlways || creation == FileCreation::CreateNew);
}

std::optional<std::string> File::Read(const std::string& name, std::uint64_t limit, LinkRule links, ReadFault* fault)
{
    auto failed = [fault](ReadFault why) {
        *fault = why;
        return std::nullopt;
    };
    auto fromErrno = [](int error) {
        return error == ENOENT || error == ENOTDIR ? ReadFault::Missing
               : error == EACCES || error == EPERM ? ReadFault::Denied
               : error == ELOOP                    ? ReadFault::Link
                                                   : ReadFault::Other;
    };
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0)
        return failed(fromErrno(errno));
    std::string path = name;
    if (S_ISLNK(st.st_mode)) {
        const auto followed = links == LinkRule::Trusted ? Resolve(name) : std::nullopt;
        if (!followed)
            return failed(ReadFault::Link);
        path = *followed;
        if (::stat(path.c_str(), &st) != 0)
            return failed(fromErrno(errno));
    }
    // Told before anything is opened: a FIFO would wait for a writer.
    if (S_ISDIR(st.st_mode))
        return failed(ReadFault::Folder);
    if (!S_ISREG(st.st_mode))
        return failed(ReadFault::NotAFile);
    if (static_cast<std::uint64_t>(st.st_size) > limit)
        return failed(ReadFault::TooLarge);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(fromErrno(errno));
    std::string bytes;
    ReadFault why = ReadFault::None;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = ReadFault::NotAFile;  // changed since it was looked at
    else if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        why = errno == EWOULDBLOCK ? ReadFault::Locked : ReadFault::Other;
    char chunk[1 << 16];
    while (why == ReadFault::None) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why = fromErrno(errno);
        else if (n == 0)
            break;
        else if (bytes.size() + static_cast<std::size_t>(n) > limit)
            why = ReadFault::TooLarge;  // grown since it was looked at
        else
            bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (why != ReadFault::None)
        return failed(why);
    *fault = ReadFault::None;
    return bytes;
}

File::File(File&& other) noexcept : m_handle(other.m_handle), m_written(other.m_written)
{
    other.m_handle = -1;
}

File::~File()
{
    if (m_handle < 0)
        return;
    if (m_written)
        ::fsync(static_cast<int>(m_handle));
    ::close(static_cast<int>(m_handle));  // also releases the lock
}

std::size_t File::ReadAt(std::uint64_t position, void* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(static_cast<int>(m_handle), static_cast<char*>(data) + done, size - done,
                                  static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool File::WriteAt(std::uint64_t position, const void* data, std::size_t size)
{
    m_written = true;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(static_cast<int>(m_handle), static_cast<const char*>(data) + done, size - done,
                                   static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done == size;
}

// ---------------------------------------------------------------------------------

bool File::Replace(const std::string& name, std::string_view bytes)
{
    return ReplaceWith(name, [bytes](const Writer& write) { return write(bytes); });
}

bool File::ReplaceWith(const std::string& name, const std::function<bool(const Writer&)>& produce, std::string* why)
{
    auto fail = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    auto failErrno = [&fail](int error) { return fail(std::strerror(error)); };
    const auto path = Resolve(name);
    if (!path)
        return fail("it is a link that others could change");
    struct stat old {};
    const bool existed = ::stat(path->c_str(), &old) == 0;
    // A file the user made read-only is not replaced behind their back.
    if (existed && !S_ISREG(old.st_mode))
        return fail(S_ISDIR(old.st_mode) ? "it is a folder" : "it is not a regular file");
    if (existed && ::access(path->c_str(), W_OK) != 0)
        return failErrno(errno);

    // Written under a fresh name beside the file (NAME.new-XXXXXX), created where
    // nothing stood and locked while it is written. A run killed half-way leaves
    // its own behind, which a later replacement of the same file removes: only a
    // file of that form, the user's, that no running copy holds. Nothing else
    // beside the file is ever touched (NAME.new may be the user's own).
    RemoveLeftovers(*path);
    const mode_t mask = ::umask(0);  // a new file's mode as open would give it
    ::umask(mask);
    const mode_t mode = existed ? (old.st_mode & 07777) : (0644 & ~mask);
    std::string fresh = *path + ".new-XXXXXX";
    const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
    if (fd < 0)
        return failErrno(errno);
    ::flock(fd, LOCK_EX);
    ::fchmod(fd, mode);
    int error = 0;
    const Writer write = [fd, &error](std::string_view bytes) {
        if (error == 0 && !WriteAll(fd, bytes))
            error = errno != 0 ? errno : EIO;
        return error == 0;
    };
    const bool produced = produce(write);
    if (error == 0 && produced && ::fsync(fd) != 0)
        error = errno;
    // Renamed while still locked, so no other replacement takes it for a leftover.
    if (error == 0 && produced && ::rename(fresh.c_str(), path->c_str()) != 0)
        error = errno;
    ::close(fd);
    if (error != 0 || !produced) {
        ::unlink(fresh.c_str());
        return error != 0 ? failErrno(error) : fail("it was given up");
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(*path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool File::CanReplace(const std::string& name)
{
    const auto path = Resolve(name);
    if (!path || ::access(FolderOf(*path).c_str(), W_OK | X_OK) != 0)
        return false;
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && ::access(path->c_str(), W_OK) == 0;
}

bool File::IsNotAFile(const std::string& name)
{
    const auto path = Resolve(name);
    struct stat st {};
    return path && ::stat(path->c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool File::IsMarkedReadOnly(const std::string&)
{
    return false;
}

std::optional<std::string> File::Follow(const std::string& name)
{
    return Resolve(name);
}

bool File::IsMissing(const std::string& name)
{
    const auto path = Resolve(name);
    struct stat st {};
    return path && ::lstat(path->c_str(), &st) != 0 && errno == ENOENT;
}

bool File::IsRefusedLink(const std::string& name)
{
    return !Resolve(name).has_value();
}

// ---------------------------------------------------------------------------------

// The lock is taken on the working directory itself, so no extra file is needed;
// locks on a directory and on the files in it are independent.
RecordsLock::RecordsLock() : m_handle(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_handle < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::flock(static_cast<int>(m_handle), LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            break;  // a copy that hangs must not keep this one from saving
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

RecordsLock::~RecordsLock()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}
