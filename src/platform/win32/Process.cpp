/*
 * Gives the machine's name and this process's number, and tells whether another process, known by
 * its number, has ended.
 */
#include "platform/Process.h"

#include <windows.h>

std::string MachineName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size) || size == 0)
        return "unknown";
    return std::string(name, size);
}

long ProcessNumber()
{
    return static_cast<long>(::GetCurrentProcessId());
}

bool ProcessIsGone(long number)
{
    if (number <= 0)
        return true;
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process; denied: one runs
    // A number can still be opened after its process ended, while some handle to it remains; the
    // zero wait tells the two apart.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}
