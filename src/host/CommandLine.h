// The program's command line, the same on every system: play (the PVT at once, or a
// study's protocol, where asked), an export, --help or --version. Anything else is refused before a
// window opens, with a message and exit status 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/exports/CommandLineExport.h"

namespace host {

// The exit status of a command line the program does not take.
constexpr int kRefusedStatus = 2;

struct Launch {
    enum class What { Play, Help, Version, Export, Refused };
    What what = What::Play;
    int pvtMinutes = 0;                      // Play: the PVT to start at once (3 or 10); 0: none
    bool lsl = false;                        // Play: send markers on Lab Streaming Layer
    std::string protocol;                    // Play: the protocol file to run; empty: none
    std::optional<std::string> session;      // Play: the session's label, where given
    int group = 0;                           // Play: the participant's group (1 and up); 0: not given
    char language = 0;                       // Play: the pages' language ('E', 'R', 'L', 'T'); 0: not given
    history::exports::Kind kind{};           // Export: which
    std::string target;                      // Export: the file or folder to write
    std::optional<std::string> participant;  // Play: the participant's label; Export: the BIDS
                                             // dataset's; where given (letters and digits)
    std::vector<std::string> authors;        // Export: the BIDS dataset's authors, as given
    std::string refusal;                     // Refused: why, for the user (no newline)
};

// words: the arguments after the program's name; program: that name as a user
// types it ("kbr_dorin", "kbr_dorin.exe"), for the examples in what is said.
Launch ParseCommandLine(const std::vector<std::string>& words, const std::string& program);

// What --help prints.
std::string Usage(const std::string& program);

}  // namespace host
