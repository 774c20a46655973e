/*
 * Answers the host name, this process's number and whether another process still runs, through
 * plain POSIX calls.
 */
#include "platform/Process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

std::string MachineName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name)
        return "unknown";
    return name;
}

long ProcessNumber()
{
    return static_cast<long>(::getpid());
}

bool ProcessIsGone(long number)
{
    // Signal 0 only probes: any failure but ESRCH, such as EPERM, means the process still exists.
    return number <= 0 || (::kill(static_cast<pid_t>(number), 0) != 0 && errno == ESRCH);
}
