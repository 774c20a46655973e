// The view's host between a simulated window and the view: answers timed from the
// moment the display said the square was shown, whenever it says so (before the
// press, after it, never, too late), and the pauses after the records' messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "host/ViewHost.h"
#include "markers/ClockMap.h"
#include "markers/Vocabulary.h"
#include "support/ScratchDir.h"
#include "support/SimPlatform.h"
#include "support/SimViewWindow.h"
#include "view/records/RecordsFile.h"

namespace {

constexpr unsigned kSpace = 0x20, kKeyA = 0x41;

// Where the markers go: kept in the order they were pushed.
struct KeptMarkers : markers::Outlets {
    struct Outlet : markers::Outlet {
        explicit Outlet(std::vector<markers::Marker>& sent) : sent(sent) {}
        void Push(markers::Marker marker) override { sent.push_back(std::move(marker)); }
        std::vector<markers::Marker>& sent;
    };
    std::unique_ptr<markers::Outlet> Open(const markers::StreamDescription&) override
    {
        return std::make_unique<Outlet>(sent);
    }
    std::vector<markers::Marker> sent;
};

// The program's view in its host, on a simulated window and display.
struct Hosted {
    explicit Hosted(int timeMillis = 0, markers::Outlets* markers = nullptr)
        : doc(timeMillis), window(clock), host(window, clock, doc, platform, platform, platform, nullptr, markers)
    {
        window.Attach(host);
    }

    void Open()
    {
        host.Invalidate(true);
        window.Pump();
    }
    // Presses a key; the view's measure of the answer is kept as the handler leaves it.
    void Press(unsigned code)
    {
        window.Press([this, code] {
            host.View().OnKeyDown(code, 1, 0);
            if (doc.m_dwStopTick != 0)
                measured = Measure{std::int64_t{doc.m_dwStopTick - doc.m_dwStartTick} * 1000, host.LatestMoments(),
                                   host.DisplayTimeSource(), host.StampSource()};
        });
    }
    void Wait(unsigned ms) { window.Advance(ms); }
    bool Shows(const std::string& text) const
    {
        for (const auto& t : window.screen.texts)
            if (t.text == text)
                return true;
        return false;
    }

    struct Measure {
        std::int64_t coarseUs;  // from the tick counter
        std::optional<Clock::FineMoments> fine;
        std::string method, stampSource;
    };
    std::optional<Measure> measured;

    ManualClock clock;
    SimPlatform platform;  // the sound, the volume's number and the dialogs
    CVeskDoc doc;
    SimViewWindow window;
    host::ViewHost host;
};

// Mode A's first square on the screen, its display time asked for and not yet said.
void ToTheSquare(Hosted& h)
{
    h.Open();
    h.Press(kKeyA);
    ASSERT_TRUE(h.doc.m_bPauseRunning);
    for (int ms = 0; ms < 10'000 && h.window.awaited.empty(); ++ms)
        h.Wait(1);
    ASSERT_TRUE(h.doc.m_bTiming) << "the square is shown";
    ASSERT_EQ(h.window.awaited.size(), 1u) << "its paint asked when it was on the display";
}

}  // namespace

// The square's paint reads the tick; the display says 20.3 ms later that the
// picture was shown; the press comes 250 ms after the paint. Whenever the display's
// word comes, the answer is taken once it is known, and the time from the tick
// counter and the fine time from the two stamps are the same time: a press that
// comes before the word waits for it (at most half a second), and where the word
// never comes the square counts as shown when it was drawn.
TEST(ViewHost, AnAnswerIsTimedFromTheSquaresDisplayWheneverTheDisplaySaysSo)
{
    constexpr std::int64_t kLagUs = 20'300, kPressAfterUs = 250'000;
    enum class Word { BeforeThePress, AfterThePress, Never, AfterTheLimit };
    struct Case {
        const char* name;
        Word word;
        std::int64_t fineUs;  // from the onset to the press
        const char* method;   // how the onset was learnt
    };
    const Case cases[] = {
        {"before the press", Word::BeforeThePress, kPressAfterUs - kLagUs, "wayland-presentation"},
        {"after the press", Word::AfterThePress, kPressAfterUs - kLagUs, "wayland-presentation"},
        {"never", Word::Never, kPressAfterUs, "drawn"},
        {"after the answer was let go", Word::AfterTheLimit, kPressAfterUs, "drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hosted h;
        ToTheSquare(h);
        const std::int64_t paintUs = h.window.awaited.front();
        if (c.word == Word::BeforeThePress)
            h.window.Show(kLagUs);
        h.clock.us = paintUs + kPressAfterUs - 1;
        h.Wait(0);
        h.clock.us += 1;
        h.Press(kSpace);
        if (c.word != Word::BeforeThePress) {
            EXPECT_FALSE(h.measured) << "the answer waits for the display's word";
            h.Wait(3);
        }
        if (c.word == Word::AfterThePress)
            h.window.Show(kLagUs);
        if (c.word == Word::Never || c.word == Word::AfterTheLimit) {
            h.Wait(host::ViewHost::kLongestHoldMs - 4);
            EXPECT_FALSE(h.measured) << "held up to the limit";
            h.Wait(1);
        }
        ASSERT_TRUE(h.measured) << "answered";
        if (c.word == Word::AfterTheLimit) {
            h.window.Show(kLagUs);  // a word on a picture whose answer is taken changes nothing
            EXPECT_STREQ(h.host.DisplayTimeSource(), "drawn");
        }
        const auto& m = *h.measured;
        EXPECT_EQ(Clock::FineTimeAgreeing(m.fine, m.coarseUs), c.fineUs);
        EXPECT_LE(std::abs(m.coarseUs - c.fineUs), 1000);
        EXPECT_EQ(m.method, c.method);
        EXPECT_EQ(m.stampSource, "event");
    }
}

// The markers of an answer are stamped with the moments it was measured between,
// whenever the display says when the square was shown: the onset's is the square's
// display (or its paint, where the display never says), the press's its own stamp,
// and the onset is sent before the press.
TEST(ViewHost, AnAnswersMarkersCarryTheMomentsItWasMeasuredBetween)
{
    constexpr std::int64_t kLagUs = 20'300, kPressAfterUs = 250'000;
    for (const bool displaySays : {true, false}) {
        SCOPED_TRACE(displaySays ? "the display says after the press" : "the display never says");
        KeptMarkers kept;
        Hosted h(0, &kept);
        h.host.View().Markers().Turn(true, false);
        ToTheSquare(h);
        const int waitMs = h.doc.m_nDelay;
        const std::int64_t paintUs = h.window.awaited.front();
        h.clock.us = paintUs + kPressAfterUs;
        h.Press(kSpace);
        if (displaySays)
            h.window.Show(kLagUs);
        h.Wait(host::ViewHost::kLongestHoldMs + 1);
        ASSERT_TRUE(h.measured);
        h.host.View().Markers().Turn(false, false);

        std::vector<std::string> events;
        for (const auto& m : kept.sent)
            events.push_back(markers::words::Parse(m.text)->event);
        ASSERT_EQ(events, (std::vector<std::string>{"session_start", "series_start", "onset", "press", "series_end",
                                                    "session_end"}));
        const markers::Marker& onset = kept.sent[2];
        const markers::Marker& press = kept.sent[3];
        const std::int64_t onsetUs = paintUs + (displaySays ? kLagUs : 0);
        EXPECT_EQ(onset.momentUs, onsetUs);
        EXPECT_EQ(press.momentUs, paintUs + kPressAfterUs);
        EXPECT_EQ(onset.text, "onset mode=A colour=black wait_ms=" + std::to_string(waitMs));
        EXPECT_EQ(press.text, "press mode=A verdict=reaction rt_us=" + std::to_string(press.momentUs - onsetUs) +
                                  " key=space");
        EXPECT_EQ(kept.sent[4].text, "series_end mode=A complete=0") << "left for the end of the session";
    }
}

// The program's moments on LSL's clock: the same clock is only re-scaled; another
// is moved by the distance measured between them.
TEST(ClockMap, AMomentIsRescaledOnTheSameClockAndMovedOnAnother)
{
    std::int64_t now = 86'400'123'456;  // a day of uptime, to the microsecond
    auto ours = [&] { return now += 3; };
    const struct {
        const char* name;
        double distance;  // the other clock ahead of ours, s
        bool same;
    } cases[] = {{"the same clock", 0.0, true}, {"2.5 s ahead", 2.5, false}, {"behind", -7200.25, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = [&] { return static_cast<double>(now + 1) / 1e6 + c.distance; };
        const markers::ClockMap map = markers::ClockMap::Measure(ours, other);
        EXPECT_EQ(map.SameClock(), c.same);
        EXPECT_NEAR(map.Seconds(90'000'000'001), 90.000000001e3 + c.distance, 2e-6);
    }
}

// The records' messages at start-up: each stays on the screen for its pause, no key
// reaches the view meanwhile, and the page follows when they are over. A notice that
// a press may end ends at the first press.
TEST(ViewHost, EachRecordsMessageStaysForItsPauseAndNoKeyReachesTheViewMeanwhile)
{
    const std::string restored = "File 'kbr_dorin.ini' was found damaged and recovered from 'kbr_dorin.bak'.";
    const std::string backupBad = "Unfortunately file 'kbr_dorin.bak' was damaged too and results were deleted.";
    const std::string startPage = "    KBR_DORIN belongs to ''Arvenlo'' series.";
    const std::string garbage(records::kFileSize, 'Z');
    WriteWholeFile(records::kIniName, garbage);
    WriteWholeFile(records::kBakName, garbage);

    {
        Hosted h;
        h.Open();
        EXPECT_TRUE(h.host.Paused());
        EXPECT_TRUE(h.Shows(restored));
        EXPECT_FALSE(h.Shows(backupBad)) << "the second message waits for the first's pause";
        h.Press(kKeyA);
        h.Wait(6999);
        EXPECT_FALSE(h.Shows(backupBad));
        h.Wait(1);
        EXPECT_TRUE(h.Shows(backupBad));
        h.Wait(7000);
        EXPECT_FALSE(h.host.Paused());
        EXPECT_TRUE(h.Shows(startPage));
        EXPECT_FALSE(h.doc.m_bPauseRunning) << "the key pressed during the pause was dropped";
        EXPECT_FALSE(h.window.told.empty()) << "screen readers were told";
    }

    std::filesystem::remove(records::kIniName);  // a first run: no message, a notice a press may end
    std::filesystem::remove(records::kBakName);
    Hosted again;
    again.doc.m_nNotices |= notice::kHistoryWaiting;
    again.Open();
    ASSERT_TRUE(again.host.Paused());
    again.Wait(100);
    bool reached = false;
    again.window.Press([&] { reached = true; });
    EXPECT_FALSE(reached) << "no answer reaches the view during a pause";
    again.host.InputDuringPause();
    again.window.Pump();
    EXPECT_FALSE(again.host.Paused());
    EXPECT_TRUE(again.Shows(startPage));
}
