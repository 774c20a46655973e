// A study's start, the same for both shells: the command line's protocol read and
// ordered for the group before any window opens, and the participant's session
// checked against those the history holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryLog.h"
#include "host/CommandLine.h"
#include "study/Plan.h"

namespace host {

// The run's plan from the launch: its protocol file read (every fault named with
// its line) and its steps put in the order of the group. False with what is wrong,
// for the user, where it cannot start; true with an empty plan for a run that is no
// participant's. A protocol without the participant's label asks for it in the
// window before its first step.
bool PlanStudy(const Launch& launch, study::Plan* plan, std::string* refusal);

// The participants' sessions the history holds, for the plan; where it holds the
// plan's participant in the plan's session, the label proposed to go on with instead.
void CheckHeldSession(const std::vector<history::KeptSession>& kept, study::Plan* plan);

// The session the run is kept as: desktop's, with the plan's labels.
history::Session SessionOf(const study::Plan& plan, history::Session desktop);

// The PVT's time in ms where the program's own tests shorten it
// (KBR_DORIN_TEST_PVT_MS, 1000 to 600000); else 0, the rules' time.
std::uint32_t TestPvtMs();

}  // namespace host
