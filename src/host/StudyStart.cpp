/*
 * Turns the launch's options and a protocol file into the plan a run follows, and ties that plan
 * to the history's sessions. PlanStudy comes first; SessionOf then copies the plan's labels into
 * the session, and CheckHeldSession needs the sessions read from an open history. The test
 * override of the PVT's time stands apart from these.
 */
#include "host/StudyStart.h"

#include <cstdlib>

#include "platform/File.h"
#include "study/Counterbalance.h"
#include "study/ProtocolFile.h"

namespace host {

bool PlanStudy(const Launch& launch, study::Plan* plan, std::string* refusal)
{
    *plan = {};
    plan->participant = launch.participant.value_or("");
    plan->session = launch.session.value_or("");
    plan->group = launch.group;
    plan->language = launch.language;
    // Labels, group and language given without a protocol are still in the plan returned here.
    if (launch.protocol.empty())
        return true;
    ReadFault fault = ReadFault::None;
    const std::optional<std::string> text =
        File::Read(launch.protocol, study::kLargestProtocol, LinkRule::Trusted, &fault);
    if (!text) {
        *refusal = "cannot read the protocol " + launch.protocol + ": " +
                   (fault == ReadFault::TooLarge ? study::kTooLarge : SaidOf(fault));
        return false;
    }
    study::Protocol protocol;
    std::string error;
    if (!study::ReadProtocol(*text, &protocol, &error)) {
        *refusal = launch.protocol + ", " + error;
        return false;
    }
    const int counterbalanced = study::CounterbalancedCount(protocol);
    // With fewer than two counterbalanced steps there is nothing to reorder, so a missing group is
    // accepted and group 1 stands in for it below.
    if (counterbalanced >= 2 && plan->group == 0) {
        *refusal = launch.protocol + " counterbalances " + std::to_string(counterbalanced) +
                   " steps: --group N says the participant's group (1 to " +
                   std::to_string(study::SquareRows(counterbalanced)) + " give every order once)";
        return false;
    }
    plan->protocol = protocol.name;
    if (plan->language == 0)  // the command line's wins
        plan->language = protocol.language;
    plan->columns = protocol.columns;
    plan->steps = study::StepsForGroup(protocol, plan->group == 0 ? 1 : plan->group);
    return true;
}

void CheckHeldSession(const std::vector<history::KeptSession>& kept, study::Plan* plan)
{
    // Emptied first, so that a second check does not add the same sessions twice.
    plan->held.clear();
    for (const history::KeptSession& session : kept)
        if (!session.session.participant.empty())
            plan->held.push_back({session.session.participant, session.session.label});
    // Must follow the loop, since the proposal is made from the plan with its held sessions filled
    // in.
    plan->proposedSession = study::ProposeSession(*plan);
}

history::Session SessionOf(const study::Plan& plan, history::Session desktop)
{
    // Only these four fields are replaced; the system and compositor in the copy passed in stay.
    desktop.participant = plan.participant;
    desktop.label = plan.session;
    desktop.protocol = plan.protocol;
    desktop.group = plan.group;
    return desktop;
}

std::uint32_t TestPvtMs()
{
    const char* text = std::getenv("KBR_DORIN_TEST_PVT_MS");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // The whole text must be a number: "2000" gives 2000, while "2000ms" stops at the m and gives
    // 0. A value too large for long is clamped by strtol and fails the upper limit.
    return *end == '\0' && ms >= 1000 && ms <= 600'000 ? static_cast<std::uint32_t>(ms) : 0;
}

}  // namespace host
