// This process and others on this machine, as a lock file names them: the machine's
// name, a process's number, and whether a process of that number is gone.
#pragma once

#include <string>

// The machine's name as the system gives it ("lab-pc-3"); "unknown" where it gives none.
std::string MachineName();
// This process's number.
long ProcessNumber();
// No process of that number runs on this machine (it ended, or never was). A
// process that runs but may not be signalled by this one is not gone.
bool ProcessIsGone(long number);
