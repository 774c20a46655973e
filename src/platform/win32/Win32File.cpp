// Files on Windows, where share modes are the system's own.
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/File.h"

namespace {

// Names are UTF-8 (as SQLite's are): any name a user can give, whatever the
// system's code page.
std::wstring Utf16(const std::string& name)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
    return wide;
}

// Six letters and digits no other replacement is likely to take.
std::string FreshSuffix()
{
    // The tick count and the process number seed the state once per run, so that copies started
    // together are unlikely to draw the same names.
    static unsigned long long state = ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20);
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    state = state * 6364136223846793005ULL + 1442695040888963407ULL + static_cast<unsigned long long>(now.QuadPart);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    // Takes base-36 digits, lowest first, from above the low 16 bits, which vary least in a
    // generator of this kind. The loop counts letters, not digits left: an s of 37 would give
    // "bbaaaa".
    for (unsigned long long s = state >> 16; suffix.size() < 6; s /= 36)
        suffix += letters[s % 36];
    return suffix;
}

// Removes what replacements of name killed half-way left beside it (see
// ReplaceWith). One being written is held without sharing and cannot be removed.
void RemoveLeftovers(const std::string& name)
{
    const std::wstring pattern = Utf16(name + ".new-??????");
    const auto slash = pattern.find_last_of(L"\\/");
    // The search returns bare file names, so the folder is kept, with its slash, to build the path
    // to delete.
    const std::wstring folder = slash == std::wstring::npos ? L"" : pattern.substr(0, slash + 1);
    const std::size_t length = pattern.size() - folder.size();
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // A trailing ? also matches no character, and the search looks at short 8.3 names too, so
        // the length is checked again to leave other files alone. Folders and links are passed
        // over.
        if (std::wcslen(found.cFileName) == length &&
            !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace

std::optional<File> File::Open(const std::string& name, FileAccess access, FileShare share, FileCreation creation)
{
    const DWORD desired = access == FileAccess::Read    ? GENERIC_READ
                          : access == FileAccess::Write ? GENERIC_WRITE
                                                        : GENERIC_READ | GENERIC_WRITE;
    // Neither choice shares deletion, so while the handle is open the file cannot be removed,
    // renamed or replaced.
    const DWORD shareMode = share == FileShare::None ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD disposition = creation == FileCreation::OpenExisting ? OPEN_EXISTING
                              : creation == FileCreation::OpenAlways ? OPEN_ALWAYS
                              : creation == FileCreation::CreateNew  ? CREATE_NEW
                                                                     : CREATE_ALWAYS;
    // Not through a symbolic link: open the link itself and refuse it.
    HANDLE h = ::CreateFileW(Utf16(name).c_str(), desired, shareMode, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // The checks ask the open handle rather than the name, so they describe the very object that
    // will be used, even if the name has meanwhile come to mean another.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        ::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return std::nullopt;
    }
    return File(reinterpret_cast<std::intptr_t>(h),
                creation == FileCreation::CreateAlways || creation == FileCreation::CreateNew);
}

std::optional<std::string> File::Read(const std::string& name, std::uint64_t limit, LinkRule, ReadFault* fault)
{
    // Every way out of this method writes to fault, so it must not be null.
    auto failed = [fault](ReadFault why) {
        *fault = why;
        return std::nullopt;
    };
    auto fromError = [](DWORD error) {
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadFault::Missing
               : error == ERROR_ACCESS_DENIED                                 ? ReadFault::Denied
               : error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? ReadFault::Locked
                                                                                   : ReadFault::Other;
    };
    const std::wstring wide = Utf16(name);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed(fromError(::GetLastError()));
    // Links are never followed on Windows (see IsRefusedLink).
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return failed(ReadFault::Link);
    // Found out before the open, which would fail on a folder with access denied and so report
    // Denied instead of Folder.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failed(ReadFault::Folder);
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failed(fromError(::GetLastError()));
    // From here on a fault is only noted, not returned, so that every path reaches the one
    // CloseHandle below.
    ReadFault why = ReadFault::None;
    LARGE_INTEGER size{};
    if (::GetFileType(h) != FILE_TYPE_DISK)
        why = ReadFault::NotAFile;
    else if (!::GetFileSizeEx(h, &size) || static_cast<std::uint64_t>(size.QuadPart) > limit)
        why = ReadFault::TooLarge;
    std::string bytes;
    char chunk[1 << 16];
    // The limit is checked again for each chunk because writers are let in and the file may grow
    // after its size was read. Exactly limit bytes are accepted; a read of 0 bytes is the end.
    while (why == ReadFault::None) {
        DWORD n = 0;
        if (!::ReadFile(h, chunk, sizeof chunk, &n, nullptr))
            why = fromError(::GetLastError());
        else if (n == 0)
            break;
        else if (bytes.size() + n > limit)
            why = ReadFault::TooLarge;
        else
            bytes.append(chunk, n);
    }
    ::CloseHandle(h);
    if (why != ReadFault::None)
        return failed(why);
    *fault = ReadFault::None;
    return bytes;
}

File::File(File&& other) noexcept : m_handle(other.m_handle), m_written(other.m_written)
{
    // The handle now has one owner: the moved-from object's destructor sees the invalid value and
    // closes nothing.
    other.m_handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

File::~File()
{
    HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    if (h == INVALID_HANDLE_VALUE)
        return;
    // Only a file marked as written pays for the flush to the disk.
    if (m_written)
        ::FlushFileBuffers(h);
    ::CloseHandle(h);
}

std::size_t File::ReadAt(std::uint64_t position, void* data, std::size_t size)
{
    OVERLAPPED at{};
    // The position goes in two halves, so 0x100000005 becomes 5 and a high part of 1. On a handle
    // opened for synchronous use this reads at that place whatever the file pointer says.
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD read = 0;
    // Reading at or past the end fails here as well, so 0 means either the end or an error. Fewer
    // bytes than asked for are returned as they are.
    if (!::ReadFile(reinterpret_cast<HANDLE>(m_handle), data, static_cast<DWORD>(size), &read, &at))
        return 0;
    return read;
}

bool File::WriteAt(std::uint64_t position, const void* data, std::size_t size)
{
    // Set before the attempt, so that a write that fails part of the way is still flushed at the
    // end.
    m_written = true;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD written = 0;
    return ::WriteFile(reinterpret_cast<HANDLE>(m_handle), data, static_cast<DWORD>(size), &written, &at) &&
           written == size;
}

// ---------------------------------------------------------------------------------

bool File::Replace(const std::string& name, std::string_view bytes)
{
    // The view is used only during this call, so the caller's bytes need not live longer.
    return ReplaceWith(name, [bytes](const Writer& write) { return write(bytes); });
}

// Nothing touches the file under its own name until the last step, the rename; on any earlier
// failure its old content stands. The new file lies in the same folder, and so normally on the
// same volume, which this rename needs as it is not allowed to copy.
bool File::ReplaceWith(const std::string& name, const std::function<bool(const Writer&)>& produce, std::string* why)
{
    auto fail = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (IsRefusedLink(name))
        return fail("it is a link");
    // A missing file is no obstacle: the replacement then creates it.
    const DWORD old = ::GetFileAttributesW(Utf16(name).c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY))
        return fail("it is a folder");
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
        return fail("it is read-only");
    // Written under a fresh name beside the file (NAME.new-XXXXXX), created where
    // nothing stood and held without sharing while it is written. A run killed
    // half-way leaves its own behind, which a later replacement of the same file
    // removes: only a file of that form that no running copy holds. Nothing else
    // beside the file is ever touched (NAME.new may be the user's own).
    RemoveLeftovers(name);
    std::string fresh;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        fresh = name + ".new-" + FreshSuffix();
        h = ::CreateFileW(Utf16(fresh).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        // Only a name already taken is worth another try; a missing folder or a refused right
        // would fail the same way a hundred times.
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE)
        return fail(::GetLastError() == ERROR_PATH_NOT_FOUND ? "no such folder" : "it cannot be written");
    bool failed = false;
    // A failure sticks: later calls write nothing and return false, so no file with a gap can pass
    // for whole, even if produce ignores the answers. The writer refers to locals of this call and
    // must not be kept after produce returns.
    const Writer write = [h, &failed](std::string_view bytes) {
        DWORD written = 0;
        if (!failed && !(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                         written == bytes.size()))
            failed = true;
        return !failed;
    };
    const bool produced = produce(write);
    // The flush comes before the rename, so that the name does not pass to content that could not
    // be brought to the disk.
    const bool ok = produced && !failed && ::FlushFileBuffers(h);
    ::CloseHandle(h);
    // The handle had to be closed first: it shares nothing, and an open file can be renamed only
    // if deletion is shared.
    if (!ok || !::MoveFileExW(Utf16(fresh).c_str(), Utf16(name).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(Utf16(fresh).c_str());
        // The reason follows produce's own answer: false gives "it was given up", while true
        // followed by a failed write, flush or rename gives "it cannot be written".
        return fail(produced ? "it cannot be written" : "it was given up");
    }
    return true;
}

bool File::CanReplace(const std::string& name)
{
    const DWORD attributes = ::GetFileAttributesW(Utf16(name).c_str());
    // A missing file goes on to the trial below, where the folder decides.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    // A replacement writes a file beside it: can one be made there? The folder's own
    // rights decide, whatever the file's attributes say.
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        // The trial file is empty and the system deletes it when its handle is closed, so there is
        // no clean-up step here.
        h = ::CreateFileW(Utf16(name + ".new-" + FreshSuffix()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

bool File::IsMissing(const std::string& name)
{
    // A missing folder gives another error, ERROR_PATH_NOT_FOUND, and so false here, though Read
    // reports both as Missing.
    return ::GetFileAttributesW(Utf16(name).c_str()) == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Links are not followed on Windows: making one takes rights a user rarely has.
bool File::IsRefusedLink(const std::string& name)
{
    const DWORD attributes = ::GetFileAttributesW(Utf16(name).c_str());
    // The failure value has all bits set and would pass for any attribute, so it is ruled out
    // first, here and in the two checks below. A missing name is thus none of these things.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool File::IsNotAFile(const std::string& name)
{
    const DWORD attributes = ::GetFileAttributesW(Utf16(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool File::IsMarkedReadOnly(const std::string& name)
{
    const DWORD attributes = ::GetFileAttributesW(Utf16(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::optional<std::string> File::Follow(const std::string& name)
{
    // Nothing is resolved: a name that is not a link comes back unchanged, even if no such file
    // exists.
    if (IsRefusedLink(name))
        return std::nullopt;
    return name;
}

// ---------------------------------------------------------------------------------

// A named mutex per working directory would need the directory's name; one per
// user session is enough to keep two copies from saving at the same moment.
RecordsLock::RecordsLock()
    : m_handle(reinterpret_cast<std::intptr_t>(::CreateMutexA(nullptr, FALSE, "Local\\kbr_dorin.records")))
{
    // The wait also ends when a copy died holding the mutex, as the system then passes it on, so a
    // crash does not block the next save.
    if (m_handle)
        ::WaitForSingleObject(reinterpret_cast<HANDLE>(m_handle), 5000);
}

// A mutex belongs to the thread that took it, so the lock must be destroyed on the thread that
// made it.
RecordsLock::~RecordsLock()
{
    if (m_handle) {
        ::ReleaseMutex(reinterpret_cast<HANDLE>(m_handle));
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    }
}
