// Which tick an answer gets: the moment of the press, within sane bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/PressMoment.h"
#include "platform/VBlank.h"
#include "platform/posix/SteadyClock.h"

TEST(Clock, EventStampIsTrustedOnlyWithinAMinuteAndNeverBackwards)
{
    struct Case {
        const char* name;
        std::uint32_t stamp, now, floor, tick;
    };
    const Case cases[] = {
        {"recent press", 9'850, 10'000, 9'000, 9'850},
        {"press a second back", 9'000, 10'000, 8'000, 9'000},
        {"delivered 5 s late", 95'000, 100'000, 90'000, 95'000},
        {"older than a minute", 39'999, 100'000, 30'000, 100'000},
        {"from the future", 10'001, 10'000, 9'000, 10'000},
        {"before a tick already read", 9'500, 10'000, 9'600, 9'600},
        {"across the wrap", 0xFFFFFFF0u, 0x10u, 0xFFFFFF00u, 0xFFFFFFF0u},
        {"floor across the wrap", 0xFFFFFFF0u, 0x10u, 0x5u, 0x5u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrustedEventTick(c.stamp, c.now, c.floor), c.tick) << c.name;
}

TEST(Clock, TickCounterFollowsTheMonotonicClockOutsideEvents)
{
    SteadyClock clock;
    const std::uint32_t before = SteadyClock::MonotonicMillis();
    const std::uint32_t tick = clock.GetTickCount();
    EXPECT_LE(tick - before, 1000u);
    {
        SteadyClock::EventScope press(clock, tick);
        EXPECT_EQ(clock.GetTickCount(), tick);
    }
}

TEST(Clock, DisplayLagHoldsTheCounterAndTheEventStampsBack)
{
    SteadyClock clock;
    const std::uint32_t start = clock.GetTickCount();  // read while drawing
    clock.AddDisplayLag(3);                            // the picture was on the display 3 ms later
    while (SteadyClock::MonotonicMillis() - start < 6) {
    }
    const std::uint32_t pressed = SteadyClock::MonotonicMillis();
    {
        SteadyClock::EventScope press(clock, pressed);
        EXPECT_EQ(clock.GetTickCount(), pressed - 3) << "the answer counts from the display";
    }
    {
        // A press before the picture was on the display gives no negative time.
        SteadyClock::EventScope early(clock, start + 1);
        EXPECT_EQ(clock.GetTickCount(), start);
    }
}

// The PVT's counter reads the ticks as it redraws: a press stamped before the
// latest redraw is taken at that redraw's tick, and its fine moment is the moment
// that tick was read, so that the time from the onset is the same reckoned either
// way (a recorder's stamps then agree with the history).
TEST(Clock, APressStampedBeforeARedrawIsTakenAtTheRedrawBothWays)
{
    SteadyClock clock;
    const std::int64_t onsetUs = SteadyClock::MonotonicMicros();
    const std::uint32_t onset = clock.GetTickCount();
    clock.SetOnsetMicros(onsetUs, 0, 1);
    const std::uint32_t pressed = SteadyClock::MonotonicMillis();
    while (SteadyClock::MonotonicMillis() - pressed < 3) {
    }
    const std::uint32_t redrawn = clock.GetTickCount();
    while (SteadyClock::MonotonicMillis() - redrawn < 3) {
    }
    SteadyClock::EventScope press(clock, pressed);
    EXPECT_STREQ(clock.StampSource(), Clock::kBeforeTheSquare);
    EXPECT_EQ(clock.GetTickCount(), redrawn);
    const auto ticksUs = static_cast<std::int64_t>(redrawn - onset) * 1000;
    const auto fine = Clock::FineTimeAgreeing(clock.LatestMoments(), ticksUs);
    ASSERT_TRUE(fine) << "the fine time agrees with the ticks'";
    ASSERT_TRUE(clock.LatestPressMicros());
    EXPECT_EQ(*clock.LatestPressMicros() - onsetUs, *fine);
    EXPECT_EQ(clock.LatestMoments()->resolutionUs, 1000) << "the press's own moment lies before, within its step";
}

#ifndef _WIN32  // Wayland compositors' clocks
// A Wayland compositor may stamp input with CLOCK_MONOTONIC_RAW, which drifts from
// CLOCK_MONOTONIC by up to seconds over days: a press 100 ms back on that clock is
// 100 ms back on the program's clock.
TEST(Clock, StampsOfAnotherClockAreTakenOverToTheMonotonicClock)
{
    SteadyClock clock;
    clock.SetEventClock(CLOCK_MONOTONIC_RAW);
    clock.Sleep(150);  // the press comes after the clock was last read
    const std::uint32_t pressed = ClockMillis(CLOCK_MONOTONIC_RAW) - 100;
    const std::uint32_t expected = SteadyClock::MonotonicMillis() - 100;
    SteadyClock::EventScope press(clock, pressed);
    EXPECT_NEAR(static_cast<std::int32_t>(clock.GetTickCount() - expected), 0, 2);
}

TEST(Clock, AStampOfAnotherClockLandsOnTheSameMillisecondWhenEverItIsTakenOver)
{
    SteadyClock clock;
    clock.SetEventClock(CLOCK_MONOTONIC_RAW);
    const std::uint32_t pressed = ClockMillis(CLOCK_MONOTONIC_RAW);
    const std::uint32_t first = clock.EventMillisToMonotonic(pressed);
    // Read at every phase of the millisecond, the two clocks' whole milliseconds
    // differ by one now and then; the stamp must not follow them.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(130));
        ASSERT_EQ(clock.EventMillisToMonotonic(pressed), first) << "after " << i << " reads";
    }
}

// A compositor stamps a press on its own clock; taken over to the monotonic one, its
// whole millisecond may round into the millisecond after the present when the
// press is handled at once. That press keeps its moment (its fine stamp where the
// compositor gave one); it is neither in the future nor the handler's.
TEST(Clock, APressHandledInItsOwnMillisecondKeepsItsStamp)
{
    SteadyClock clock;
    clock.SetEventClock(CLOCK_MONOTONIC_RAW);
    struct Row {
        const char* what;
        bool fine;
    } rows[] = {{"stamped finely", true}, {"stamped in whole milliseconds", false}};
    for (const Row& row : rows) {
        while (SteadyClock::MonotonicMicros() % 1000 > 300) {  // early in a millisecond, so it is still now
        }
        const std::int64_t pressedUs = SteadyClock::MonotonicMicros();
        const auto pressed = static_cast<std::uint32_t>(pressedUs / 1000);
        const std::uint32_t raw = ClockMillis(CLOCK_MONOTONIC_RAW);
        const std::uint32_t ahead = raw + (pressed + 1 - clock.EventMillisToMonotonic(raw));  // one after now
        clock.SetOnsetMicros(pressedUs - 200'000, 0, 1);
        SteadyClock::EventScope press(clock, ahead, row.fine ? std::optional(pressedUs) : std::nullopt);
        EXPECT_STREQ(clock.StampSource(), "event-converted") << row.what;
        const std::uint32_t tick = clock.GetTickCount();
        EXPECT_TRUE(tick == pressed || (!row.fine && tick == pressed + 1)) << row.what << ": " << tick - pressed;
        if (row.fine) {
            ASSERT_TRUE(clock.LatestMoments()) << row.what;
            EXPECT_EQ(clock.LatestMoments()->pressUs, pressedUs) << row.what;
        }
    }
}
#endif

// A press stamped twice: by the system with its tick count (the message's time, in
// steps of 16 ms on most Windows machines, 1 under Wine) and by the program's input
// thread when it got to run.
TEST(Clock, AFineStampOfAPressIsTakenOnlyWhereItAgreesWithTheSystemsStamp)
{
    struct Row {
        const char* what;
        std::optional<std::uint32_t> fine;
        std::uint32_t messageAt, step;
        std::uint32_t at;
        const char* source;
    } rows[] = {
        {"fine, within the step", 1010u, 1000, 16, 1010, "raw-input"},
        {"fine, a little before the message time", 995u, 1000, 16, 995, "raw-input"},
        {"fine, at the step and the slack", 1018u, 1000, 16, 1018, "raw-input"},
        {"the input thread held up 250 ms", 1250u, 1000, 16, 1000, "message-time"},
        {"held up 5 ms where the tick count is fine", 1005u, 1000, 1, 1000, "message-time"},
        {"on time where the tick count is fine", 1001u, 1000, 1, 1000, "message-time"},
        {"no fine stamp", std::nullopt, 1000, 16, 1000, "message-time"},
        {"across the counter's wrap", 5u, 0xFFFFFFF8u, 16, 5, "raw-input"},
    };
    for (const Row& row : rows) {
        const PressMoment press = ChoosePressMoment(row.fine, row.messageAt, row.step);
        EXPECT_EQ(press.at, row.at) << row.what;
        EXPECT_STREQ(press.source, row.source) << row.what;
    }
}

// Where the tick count stands on the program's clock, from the two read together:
// a stale tick count (read late, as Wine's is under load) must not move it.
TEST(Clock, AMessagesTimeIsReadBackThroughTheSmallestDistanceSeenLately)
{
    struct Sample {
        std::int64_t clockUs;
        std::uint32_t tick;
    };
    struct Row {
        const char* what;
        std::vector<Sample> samples;
        std::uint32_t messageTime;
        std::int64_t clockAt;
    } rows[] = {
        {"one fresh read", {{5'197'300, 5000}}, 4990, 5'187'300},
        {"stale reads after a fresh one", {{5'197'300, 5000}, {5'204'300, 5004}, {5'210'100, 5009}}, 5008,
         5'205'300},
        {"a fresh read after stale ones", {{5'204'300, 5004}, {5'210'100, 5009}, {5'212'250, 5015}}, 5008,
         5'205'250},
        {"a fresh read long ago is forgotten as the counters drift apart",
         {{1'000, 0}, {5'000'000, 4999}, {9'000'100, 8999}, {13'000'200, 12999}}, 12990, 12'991'100},
        {"the tick count wraps", {{1'000'000, 0xFFFFFFFEu}, {1'003'000, 1}}, 0, 1'002'000},
    };
    for (const Row& row : rows) {
        TickOffset offset;
        for (const Sample& sample : row.samples)
            offset.Sample(sample.clockUs, sample.tick);
        EXPECT_EQ(offset.ClockAt(row.messageTime), row.clockAt) << row.what;
    }
}

TEST(Clock, APictureDrawnBetweenTwoVerticalBlanksIsShownAtTheSecond)
{
    struct Row {
        const char* what;
        std::int64_t vblank, period, t, shown;
    } rows[] = {
        {"drawn after the blank known", 1000, 166, 1010, 1166},
        {"several periods after it", 1000, 166, 1500, 1664},
        {"on a blank", 1000, 166, 1332, 1332},
        {"before the blank known", 1000, 166, 700, 834},
        {"just before it", 1000, 166, 999, 1000},
        {"no period known", 1000, 0, 1234, 1234},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FirstVBlankAtOrAfter(row.vblank, row.period, row.t), row.shown) << row.what;
}
