#include "platform/PressMoment.h"

PressMoment ChoosePressMoment(std::optional<std::uint32_t> fine, std::uint32_t messageAt, std::uint32_t tickStep)
{
    // The press lies within a step of the message's time, either way (the message
    // time is the start of the step the press fell in, read back on the program's
    // clock to within a step); a fine stamp later than that was taken late.
    constexpr std::uint32_t kSlackMs = 2;
    // Where the tick count counts single milliseconds, the message's time is as fine
    // as the thread's stamp and is never late.
    if (fine && tickStep > 1) {
        const auto late = static_cast<std::int32_t>(*fine - messageAt);
        if (late <= static_cast<std::int32_t>(tickStep + kSlackMs))
            return {*fine, "raw-input"};
    }
    return {messageAt, "message-time"};
}
