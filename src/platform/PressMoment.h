// The moment of a key or button press from two stamps of it. The system stamps the
// press's message with its tick count as it comes in (fine where the count is fine,
// in steps of 15 or 16 ms on most Windows machines); a thread of the program stamps
// it again, finely, when it gets to run, which on a busy machine may be much later.
// The fine stamp is taken only where the system's is coarse, and only where it
// agrees with it.
#pragma once

#include <cstdint>
#include <optional>

struct PressMoment {
    std::uint32_t at;    // milliseconds of the program's monotonic clock
    const char* source;  // "raw-input", or "message-time" where the fine stamp came late or not at all
};

// fine: the thread's stamp, if any; messageAt: the message's tick count on the same
// clock; tickStep: how far apart the tick count's values are.
PressMoment ChoosePressMoment(std::optional<std::uint32_t> fine, std::uint32_t messageAt, std::uint32_t tickStep);
