// The marker stream on Lab Streaming Layer, received by an inlet of the test's own
// (tests/lsl/MarkerInlet.cpp) while the game is played on the real window. Run only
// inside scripts/lsl-sandbox.sh: a network of its own with loopback alone, liblsl
// told to look nowhere else.
#include "LslInlet.h"
#include "ProgramTest.h"

using namespace lsltest;

class LslTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(InTheSandbox()) << "run through scripts/lsl-sandbox.sh: an outlet must never reach a network";
    }
    void TearDown() override
    {
        if (inlet > 0)
            Reap(inlet, 0);
        ProgramTest::TearDown();
    }

    void StartInlet(const fs::path& out, const char* leaveAfter = nullptr)
    {
        inlet = StartMarkerInlet(dir, display, out, leaveAfter);
    }
    // The view, once the window has stopped moving, given the keys.
    std::optional<ProgramWindow> ViewGivenTheKeys()
    {
        std::optional<ProgramWindow> view, before;
        if (!WaitUntil([&] {
                before = view;
                const auto w = Window();
                view = w ? FindViewIn(*w) : std::nullopt;
                WaitUntil([] { return false; }, 300);
                return view && before && view->y == before->y && view->height == before->height;
            }, 15000))
            return std::nullopt;
        MovePointer(display, view->x + view->width / 2, view->y + view->height - 20);
        return view;
    }
    // A series of mode A: each square answered with the space bar once it is seen.
    void PlaySeriesOfA(const ProgramWindow& view, int answers = 10)
    {
        PressKeysym(XK_a);
        for (int answer = 1; answer <= answers; ++answer) {
            ASSERT_TRUE(WaitUntil([&] { return IsBlackAt(display, view.x + 74, view.y + 74); }, 15000))
                << "square " << answer << ScreenSavedTo("lsl-square.png");
            WaitUntil([] { return false; }, 150);  // a person's reaction
            PressKeysym(XK_space);
            ASSERT_TRUE(WaitUntil([&] { return !IsBlackAt(display, view.x + 74, view.y + 74); }, 5000))
                << "result " << answer;
        }
    }
    std::vector<history::StoredAnswer> KeptAnswers()
    {
        std::vector<history::StoredAnswer> rows;
        history::Problem problem;
        const auto log = history::SqliteHistory::OpenForReading((dir / history::kDatabaseName).string(), &problem);
        if (log)
            log->ForEachAnswer([&](const history::StoredAnswer& row) {
                rows.push_back(row);
                return true;
            });
        return rows;
    }

    pid_t inlet = 0;
};

// A series played with --lsl: every onset and press reaches the inlet in order,
// stamped with the moments the history measured the answer by, and the session's
// and series' bounds around them.
TEST_F(LslTest, ASeriesReachesTheInletStampedWithTheMomentsTheHistoryKept)
{
    const fs::path received = dir / "inlet.txt";
    program = Spawn(dir, display, {Program(), "--lsl", nullptr});
    StartInlet(received);
    const auto view = ViewGivenTheKeys();
    ASSERT_TRUE(view) << ScreenSavedTo("lsl-window.png");
    // The inlet has found the stream before the game starts (markers wait for it
    // in any case).
    ASSERT_TRUE(WaitUntil([&] { return !ReadInlet(received).sourceId.empty(); }, 30000)) << Read(received);
    PlaySeriesOfA(*view);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    ASSERT_TRUE(Reap(inlet, 15000)) << "the inlet ends with the session's end";
    inlet = 0;

    const InletOutput out = ReadInlet(received);
    EXPECT_EQ(out.sourceId.rfind("kbr_dorin-", 0), 0u) << out.sourceId;
    EXPECT_EQ(out.clock, "same") << "the program's clock is LSL's";
    const auto answers = KeptAnswers();
    ASSERT_EQ(answers.size(), 10u);
    ASSERT_EQ(Events(out), EventsOfAnswers({"session_start", "series_start"}, 10, {"series_end", "session_end"}))
        << Read(received);
    for (std::size_t i = 1; i < out.markers.size(); ++i)
        EXPECT_LE(out.markers[i - 1].stamp, out.markers[i].stamp) << "marker " << i << " is stamped before the one before it";

    for (std::size_t i = 0; i < answers.size(); ++i) {
        const history::Answer& a = answers[i].answer;
        const Received& onset = out.markers[2 + 2 * i];
        const Received& press = out.markers[3 + 2 * i];
        SCOPED_TRACE("answer " + std::to_string(i + 1));
        ASSERT_EQ(a.verdict, history::Verdict::Reaction);
        EXPECT_EQ(Field(onset, "mode"), "A");
        EXPECT_EQ(Field(onset, "colour"), a.colour);
        EXPECT_EQ(Field(onset, "wait_ms"), std::to_string(a.waitMs));
        EXPECT_EQ(Field(press, "verdict"), "reaction");
        EXPECT_EQ(Field(press, "key"), "space");
        EXPECT_EQ(Field(press, "rt_us"), std::to_string(a.rawUs)) << "the time the history kept";
        // The two stamps are the moments the time was measured between, to the
        // microsecond (seconds in a double: well below it).
        EXPECT_NEAR((press.stamp - onset.stamp) * 1e6, static_cast<double>(a.rawUs), 1.0);
    }
    const Received& end = out.markers[out.markers.size() - 2];
    EXPECT_EQ(Field(end, "complete"), "1");
    EXPECT_EQ(Field(end, "record"), "total") << "the first series is a record";
}

// A second run keeps the stream's source id (a recorder takes it up again), and a
// recorder that goes away in the middle of a series changes nothing of the game;
// nor does a run with no recorder at all.
TEST_F(LslTest, TheSourceIdStaysAndTheGameIsTheSameWithARecorderGoneOrNone)
{
    std::string firstId;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const fs::path received = dir / ("inlet" + std::to_string(run) + ".txt");
        const fs::path errors = dir / ("errors" + std::to_string(run) + ".txt");
        program = Spawn(dir, display, {Program(), "--lsl", nullptr}, {}, Limits{false, errors.string()});
        if (run < 3)
            StartInlet(received, run == 2 ? "6" : nullptr);
        const auto view = ViewGivenTheKeys();
        ASSERT_TRUE(view) << ScreenSavedTo("lsl-window.png");
        if (run < 3) {
            ASSERT_TRUE(WaitUntil([&] { return !ReadInlet(received).sourceId.empty(); }, 30000)) << Read(received);
        }
        PlaySeriesOfA(*view);
        ::kill(program, SIGTERM);
        EXPECT_TRUE(EndedCleanly(End()));
        if (run < 3) {
            ASSERT_TRUE(Reap(inlet, 15000));
            inlet = 0;
            const InletOutput out = ReadInlet(received);
            if (run == 1)
                firstId = out.sourceId;
            else
                EXPECT_EQ(out.sourceId, firstId);
            EXPECT_EQ(out.markers.size(), run == 2 ? 6u : 24u) << Read(received);
        }
        EXPECT_EQ(KeptAnswers().size(), 10u * static_cast<unsigned>(run)) << "every answer of the run kept";
    }
}

// A short PVT-B with --lsl: each counter's onset and each response reach the inlet
// stamped with the moments the history measured the trial by, between the test's
// start and its end (stopped with Esc).
TEST_F(LslTest, APvtReachesTheInletStampedWithTheMomentsTheHistoryKept)
{
    const fs::path received = dir / "inlet.txt";
    program = Spawn(dir, display, {Program(), "--lsl", "--pvt", "3", nullptr});
    StartInlet(received);
    const auto view = ViewGivenTheKeys();
    ASSERT_TRUE(view) << ScreenSavedTo("lsl-pvt-window.png");
    ASSERT_TRUE(WaitUntil([&] { return !ReadInlet(received).sourceId.empty(); }, 30000)) << Read(received);
    auto red = [&] {
        return PixelsOfColour(display, view->x + view->width / 4, view->y + 40, view->width / 2, view->height - 60,
                              0xFF0000);
    };
    PressKeysym(XK_space);  // starts the test
    constexpr int kResponses = 3;
    for (int n = 1; n <= kResponses; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return red() > 100; }, 8000)) << "counter " << n << ScreenSavedTo("lsl-pvt.png");
        WaitUntil([] { return false; }, 150);  // a person's reaction
        PressKeysym(XK_space);
        // The time stays shown a while, then the view is blank until the next counter.
        ASSERT_TRUE(WaitUntil([&] { return red() == 0; }, 3000)) << "after response " << n;
    }
    PressKeysym(XK_Escape);
    WaitUntil([] { return false; }, 500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    ASSERT_TRUE(Reap(inlet, 15000)) << "the inlet ends with the session's end";
    inlet = 0;

    const InletOutput out = ReadInlet(received);
    const auto answers = KeptAnswers();
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kResponses));
    ASSERT_EQ(Events(out), EventsOfAnswers({"session_start", "pvt_start"}, kResponses, {"pvt_end", "session_end"}))
        << Read(received);
    EXPECT_EQ(Field(out.markers[1], "test"), "PVT-B");
    EXPECT_EQ(Field(out.markers[out.markers.size() - 2], "stopped"), "1") << "stopped with Esc";
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const history::Answer& a = answers[i].answer;
        const Received& onset = out.markers[2 + 2 * i];
        const Received& press = out.markers[3 + 2 * i];
        SCOPED_TRACE("trial " + std::to_string(i + 1));
        EXPECT_EQ(Field(onset, "mode"), "P");
        EXPECT_EQ(Field(onset, "wait_ms"), std::to_string(a.waitMs));
        EXPECT_EQ(Field(press, "verdict"), a.verdict == history::Verdict::Lapse ? "lapse" : "reaction");
        EXPECT_EQ(Field(press, "rt_us"), std::to_string(a.rawUs));
        EXPECT_NEAR((press.stamp - onset.stamp) * 1e6, static_cast<double>(a.rawUs), 1.0);
    }
}

// The menu turns the stream on and off while the program runs, and the choice is
// kept: the next run, started without --lsl, sends markers from its start.
TEST_F(LslTest, TheMenuTurnsTheStreamOnAndOffAndTheNextRunKeepsTheChoice)
{
    const fs::path first = dir / "inlet1.txt", again = dir / "inlet1b.txt", second = dir / "inlet2.txt";
    Start();
    ASSERT_TRUE(Started()) << ScreenSavedTo("lsl-menu-start.png");
    StartInlet(first);
    UseMenu('r');  // on
    ASSERT_TRUE(WaitUntil([&] { return ReadInlet(first).markers.size() == 1; }, 30000)) << Read(first);
    UseMenu('r');  // off: the session's end reaches the inlet, which then ends
    ASSERT_TRUE(Reap(inlet, 15000)) << Read(first);
    inlet = 0;
    EXPECT_EQ(Events(ReadInlet(first)), (std::vector<std::string>{"session_start", "session_end"}));
    StartInlet(again);
    UseMenu('r');  // on again, and so kept: once the stream is there, the choice is
    ASSERT_TRUE(WaitUntil([&] { return ReadInlet(again).markers.size() == 1; }, 30000)) << Read(again);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    ASSERT_TRUE(Reap(inlet, 15000));
    inlet = 0;

    Start();
    StartInlet(second);
    ASSERT_TRUE(Started());
    ASSERT_TRUE(WaitUntil([&] { return ReadInlet(second).markers.size() == 1; }, 30000)) << Read(second);
    EXPECT_EQ(ReadInlet(second).sourceId, ReadInlet(first).sourceId);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    ASSERT_TRUE(Reap(inlet, 15000));
    inlet = 0;
    EXPECT_EQ(ReadInlet(second).markers.back().marker.event, "session_end");
}
