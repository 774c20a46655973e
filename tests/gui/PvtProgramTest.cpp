// The PVT started from the command line and played on the real window.
#include "ProgramTest.h"

// ---------------------------------------------------------------------------------
// The PVT, started from the command line as a lab's script starts it: a short
// PVT-B played on the real window (the red counter seen in the screen's pixels,
// answered through the X server), stopped with Esc, and its trials in the export.

TEST_F(ProgramTest, AShortPvtBIsPlayedOnTheWindowAndItsTrialsAreExported)
{
    program = Spawn(dir, display, {Program(), "--pvt", "3", nullptr});
    // Taken where it is found twice 300 ms apart: while the window is laid out its
    // view may first take the place of the menu and the toolbar to come.
    std::optional<ProgramWindow> view, before;
    ASSERT_TRUE(WaitUntil([&] {
        before = view;
        const auto w = Window();
        view = w ? FindViewIn(*w) : std::nullopt;
        WaitUntil([] { return false; }, 300);
        return view && before && view->y == before->y && view->height == before->height;
    }, 15000)) << ScreenSavedTo("pvt-window.png");
    // The pointer over the view gives it the keys (no window manager: the focus
    // follows the pointer); a click would be a response.
    MovePointer(display, view->x + 20, view->y + view->height - 20);
    // The counter's red, in the middle of the view (below its title line).
    auto red = [&] {
        return PixelsOfColour(display, view->x + view->width / 4, view->y + 40, view->width / 2, view->height - 60,
                              0xFF0000);
    };
    // First what the test asks and how long it lasts: no counter comes (the longest
    // interval is 4 s) until a key starts it.
    EXPECT_FALSE(WaitUntil([&] { return red() > 0; }, 4500)) << "a counter before the start" << ScreenSavedTo("pvt-offered.png");
    PressKeysym(XK_space);
    constexpr int kResponses = 4;
    for (int n = 1; n <= kResponses; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return red() > 100; }, 8000)) << "counter " << n << ScreenSavedTo("pvt-counter.png");
        WaitUntil([] { return false; }, 150);  // a person's reaction
        PressKeysym(XK_space);
        // A press while the time is shown, within the next interval: a false start,
        // which starts the interval again, so that the view is blank a while ("FS"
        // stays half a second, the interval is a second at least) before the next
        // counter, however short the interval after the response was.
        WaitUntil([] { return false; }, 300);
        PressKeysym(XK_space);
        ASSERT_TRUE(WaitUntil([&] { return red() == 0; }, 3000))
            << "the time shown, \"FS\", then nothing" << ScreenSavedTo("pvt-after-response.png");
    }
    PressKeysym(XK_Escape);
    WaitUntil([] { return false; }, 500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));

    const std::string command = "cd '" + dir.string() + "' && '" + Program() + "' --export-history out.csv";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream csv(dir / "out.csv");
    std::vector<history::StoredAnswer> rows;
    ASSERT_TRUE(history::ReadCsv(csv, &rows));
    int responses = 0, falseStarts = 0;
    std::set<std::int64_t> series;
    for (const history::StoredAnswer& row : rows) {
        const history::Answer& a = row.answer;
        ASSERT_EQ(a.mode, Mode::Pvt);
        EXPECT_EQ(a.test, "PVT-B");
        EXPECT_FALSE(a.practice);
        EXPECT_GE(a.waitMs, 1000);
        EXPECT_LE(a.waitMs, 4000);
        series.insert(row.series);
        if (a.verdict == history::Verdict::FalseStart) {
            ++falseStarts;
            EXPECT_EQ(a.colour, "") << "no counter was on the screen";
        } else {
            ++responses;
            EXPECT_TRUE(a.verdict == history::Verdict::Reaction || a.verdict == history::Verdict::Lapse);
            EXPECT_EQ(a.colour, "red");
            EXPECT_EQ(a.shownMs, a.rawMs);
            EXPECT_GE(a.rawMs, 150) << "answered 150 ms after the counter was seen";
        }
    }
    EXPECT_EQ(responses, kResponses);
    EXPECT_EQ(falseStarts, kResponses);
    EXPECT_EQ(series.size(), 1u) << "one test";
    EXPECT_GT(*series.begin(), 0) << "kept as a test when Esc stopped it";
}
