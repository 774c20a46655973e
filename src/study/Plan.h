// A study's run as the command line set it: who is tested, in which session and
// group, and the protocol's steps in the order of that group.
#pragma once

#include <string>
#include <vector>

#include "study/Protocol.h"

namespace study {

// A participant's session the history holds already.
struct HeldSession {
    std::string participant, session;  // session: "" for an unnamed one
};

struct Plan {
    std::string protocol;      // the protocol's name; empty: none (a participant's free play)
    std::vector<Step> steps;   // in the group's order
    std::vector<Column> columns;  // what the protocol asks of the participant first
    std::string participant;   // the participant's label
    std::string session;       // the session's label; empty: not named
    int group = 0;             // 0: none given
    char language = 0;         // the pages' language for the run ('E', 'R', 'L', 'T'); 0: as chosen before
    // Not empty where the history holds this participant's session already: the
    // label to go on with instead, if the experimenter agrees.
    std::string proposedSession;
    std::vector<HeldSession> held;  // every participant's session the history holds

    // A participant's run, or a protocol's (which asks for the participant's label
    // where it was not given).
    bool Given() const { return !participant.empty() || !protocol.empty(); }
};

// The label proposed instead of the plan's session where the history holds it for
// the plan's participant (the same label, or both unnamed); empty where it does not,
// and for a participant's free play without a session's label, kept run by run.
std::string ProposeSession(const Plan& plan);

// The label of a new session for a participant who holds those of held (their
// sessions' labels, "" for an unnamed one) and asked for asked: the next number
// after the highest held where the labels are numbers, else asked with the first
// number from 2 that makes it new.
std::string NewSessionLabel(const std::vector<std::string>& held, const std::string& asked);

}  // namespace study
