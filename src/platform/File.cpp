// What files offer the same way on every system, built on the system's own part.
#include "platform/File.h"

std::optional<std::string> File::ReadAll(const std::string& name)
{
    auto file = Open(name, FileAccess::Read, FileShare::Allowed, FileCreation::OpenExisting);
    if (!file)
        return std::nullopt;
    std::string bytes;
    char chunk[4096];
    // The bytes gathered so far give the next position, so no separate offset is kept. A 5000-byte
    // file takes two reads, 4096 then 904; one of exactly 8192 bytes needs a third, which returns
    // 0.
    while (const std::size_t n = file->ReadAt(bytes.size(), chunk, sizeof chunk)) {
        bytes.append(chunk, n);
        if (n < sizeof chunk)
            break;
    }
    return bytes;
}

const char* SaidOf(ReadFault fault)
{
    switch (fault) {
    case ReadFault::None: return "it was read";
    case ReadFault::Missing: return "there is no such file";
    case ReadFault::Folder: return "it is a folder";
    case ReadFault::NotAFile: return "it is not a file (a pipe or a device)";
    case ReadFault::Link: return "it is a link, which is not followed here";
    case ReadFault::Denied: return "no permission to read it";
    case ReadFault::Locked: return "another program holds it locked";
    case ReadFault::TooLarge: return "it is too large";
    case ReadFault::Other: break;
    }
    // Other lands here, as would a value outside the enum; without a default label the compiler
    // can warn when a new fault is left out.
    return "it cannot be read";
}
