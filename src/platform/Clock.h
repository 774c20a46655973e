// Time as the program sees it: a millisecond tick counter, the time of day and sleeping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TimeOfDay {
    std::int64_t seconds = 0;  // since the epoch
    int millis = 0;            // 0..999
};

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds on a counter that wraps at 2^32; only differences mean anything.
    // While an input event is being handled this is the moment of that event.
    virtual std::uint32_t GetTickCount() = 0;

    virtual TimeOfDay Now() = 0;
    // Minutes the local time is ahead of UTC at the given moment (seconds since the epoch).
    virtual int UtcOffsetMinutes(std::int64_t /*seconds*/) { return 0; }
    // How the latest timed answer was taken: what the square's onset and what the
    // answer's moment were read from.
    virtual const char* DisplayTimeSource() const { return "tick counter"; }
    virtual const char* StampSource() const { return "tick counter"; }
    // The latest timed answer's two moments in microseconds of the monotonic clock,
    // as finely as the system stamped them (resolution: the coarser stamp's step, 1
    // or 1000); nullopt where the system said nothing finer than the tick counter.
    struct FineMoments {
        std::int64_t onsetUs = 0, pressUs = 0;
        int resolutionUs = 1000;
    };
    virtual std::optional<FineMoments> LatestMoments() const { return std::nullopt; }
    // What the display said of the latest square's onset beyond its moment: its
    // refresh interval (0: not said) and, on Wayland, the presentation's flags
    // ("vsync", "hw_clock", "hw_completion", "zero_copy", joined by '+'; empty:
    // none, a compositor's guess).
    struct OnsetQuality {
        int refreshUs = 0;
        std::string flags;
    };
    virtual OnsetQuality LatestOnsetQuality() const { return {}; }
    // Microseconds of the monotonic clock, read now (a clock with no finer count
    // gives its ticks'); and on it the latest square's onset and the latest press,
    // as finely as they were stamped, where known.
    virtual std::int64_t MicrosNow() { return static_cast<std::int64_t>(GetTickCount()) * 1000; }
    virtual std::optional<std::int64_t> LatestOnsetMicros() const { return std::nullopt; }
    virtual std::optional<std::int64_t> LatestPressMicros() const { return std::nullopt; }
    // The time from the onset to the press in microseconds as finely as fine stamped
    // them, where that agrees with coarseUs, the same time from the tick counter (the
    // two moments are then this stimulus's and this press's); nullopt otherwise.
    static std::optional<std::int64_t> FineTimeAgreeing(const std::optional<FineMoments>& fine, std::int64_t coarseUs)
    {
        if (!fine)
            return std::nullopt;
        const std::int64_t us = fine->pressUs - fine->onsetUs;
        const std::int64_t slack = 1000 + fine->resolutionUs;
        return us >= 0 && us > coarseUs - slack && us < coarseUs + slack ? std::optional(us) : std::nullopt;
    }
    // The stamp source of a press the system stamped before the square's onset.
    static constexpr const char* kBeforeTheSquare = "square";

    // Blocks the calling (user-interface) thread.
    virtual void Sleep(std::uint32_t ms) = 0;
    // The same, but a key or mouse button pressed meanwhile ends it early (and is
    // taken by it): for what the user reads and may dismiss.
    virtual void SleepUntilInput(std::uint32_t ms) { Sleep(ms); }
};
