// The program as a native Wayland client of a compositor nested in the X server.
#include "ProgramTest.h"

// ---------------------------------------------------------------------------------
// On a Wayland desktop: weston nested in the X server, the program its native
// client. Input reaches it through the X server into weston's window, and the
// screen is read from the X server.

class WaylandTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        runtime = dir / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        socket = "kbr-test-" + std::to_string(::getpid());
        compositor = Spawn(dir, display,
                           {"/usr/bin/weston", "--backend=x11-backend.so", socketArg.c_str(), "--width=900",
                            "--height=700", "--idle-time=0", nullptr},
                           {"XDG_RUNTIME_DIR=" + runtime.string()}, Limits{false, (dir / "weston.log").string()});
        ASSERT_TRUE(WaitUntil([&] {
            output = FindWindowTitled(display, "Weston Compositor");
            return output && fs::exists(runtime / socket);
        }, 15000)) << "weston did not start: " << Read(dir / "weston.log");
    }
    void TearDown() override
    {
        if (program > 0)
            End(0);
        ::kill(compositor, SIGTERM);
        Reap(compositor, 5000);
        ProgramTest::TearDown();
    }
    void StartOnWayland(const fs::path& errors)
    {
        Start({"WAYLAND_DISPLAY=" + socket, "GDK_BACKEND=wayland", "XDG_RUNTIME_DIR=" + runtime.string()},
              Limits{false, errors.string()});
    }

    // The program's view once it has settled where weston puts it, at its size (and,
    // with page, showing a page), before it is looked at; none after timeoutMs.
    std::optional<ProgramWindow> SettledView(bool page, int timeoutMs = 15000)
    {
        std::optional<ProgramWindow> view, before;
        const bool settled = WaitUntil([&] {
            before = view;
            view = FindViewIn(*output);
            const bool still = view && before && view->x == before->x && view->y == before->y &&
                               view->width == before->width && view->height == before->height;
            WaitUntil([] { return false; }, 200);
            return still && (!page || WhatTheViewShows(*view) == ViewShows::Page);
        }, timeoutMs);
        return settled ? view : std::nullopt;
    }

    // A click into the view: weston gives it the keyboard. weston nested in the X
    // server follows the pointer only once it has come into its window: one that
    // was there when weston's window came up is not followed, and the click is taken
    // at weston's own pointer, in the corner, on its panel's terminal launcher,
    // whose terminal then takes the keys. So the pointer goes out of weston's window
    // and in again first.
    void GiveKeyboard(const ProgramWindow& view)
    {
        MovePointer(display, output->x + output->width + 20, output->y + 20);
        WaitUntil([] { return false; }, 200);
        const int x = view.x + view.width / 2, y = view.y + view.height * 3 / 4;
        MovePointer(display, x, y);
        WaitUntil([] { return false; }, 200);
        ClickAt(display, x, y);
    }

    // The program built with the sanitizers, many times slower, has been seen on a
    // busy machine to take a press now and then without weston's stamp of it
    // (its time then from the event's own millisecond, and its step saying so); the
    // program as built is held to every press.
    static int MissedStampsAllowed() { return OtherBuild() ? 1 : 0; }

    fs::path runtime;
    std::string socket;
    std::string socketArg = "--socket=kbr-test-" + std::to_string(::getpid());
    pid_t compositor = 0;
    std::optional<ProgramWindow> output;  // weston's window on the X server
};

// The PVT-B on the Wayland bed: its counter timed by the compositor's presentation
// of its first frame, the press by the compositor's own stamp, to the microsecond.
TEST_F(WaylandTest, APvtBsCounterIsTimedByItsPresentation)
{
    const fs::path errors = dir / "errors.txt";
    StartOnWayland(errors);
    const std::optional<ProgramWindow> view = SettledView(true);
    ASSERT_TRUE(view) << "the index page; the program printed: " << Read(errors) << ScreenSavedTo("wayland-pvt-opening.png");
    GiveKeyboard(*view);
    WaitUntil([] { return false; }, 300);
    PressKeysym(XK_p);
    WaitUntil([] { return false; }, 300);
    PressKeysym(XK_3);
    auto red = [&] {
        return PixelsOfColour(display, view->x + view->width / 4, view->y + 40, view->width / 2, view->height - 60,
                              0xFF0000);
    };
    constexpr int kResponses = 3;
    for (int n = 1; n <= kResponses; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return red() > 100; }, 8000)) << "counter " << n << ScreenSavedTo("wayland-pvt.png");
        WaitUntil([] { return false; }, 150);
        PressKeysym(XK_space);
        WaitUntil([] { return false; }, 300);  // a false start: the view blank a while before the next counter
        PressKeysym(XK_space);
        ASSERT_TRUE(WaitUntil([&] { return red() == 0; }, 3000)) << ScreenSavedTo("wayland-pvt-after.png");
    }
    PressKeysym(XK_Escape);
    WaitUntil([] { return false; }, 500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    history::Problem problem;
    const auto log = history::SqliteHistory::OpenForReading((dir / history::kDatabaseName).string(), &problem);
    ASSERT_TRUE(log) << "the history";
    int responses = 0, presented = 0, fine = 0;
    std::string said;  // the responses' times, to say why
    log->ForEachAnswer([&](const history::StoredAnswer& row) {
        const history::Answer& a = row.answer;
        if (a.mode != Mode::Pvt || a.colour != "red")
            return true;
        ++responses;
        presented += a.displayTime == "wayland-presentation";
        // (weston's presentation time on its X11 back end is a timer's, later than the
        // picture, so the times may be a little under the 150 ms waited.)
        fine += a.resolutionUs == 1;
        said += " " + std::to_string(a.rawUs) + " us (step " + std::to_string(a.resolutionUs) + ", press from " +
                a.stampSource + ");";
        return true;
    });
    EXPECT_EQ(responses, kResponses);
    EXPECT_EQ(presented, kResponses) << "each counter's onset from its presentation";
    EXPECT_GE(fine, kResponses - MissedStampsAllowed()) << "to the microsecond:" << said;
}

TEST_F(WaylandTest, OpensWholePlaysASeriesSavesTheRecordsAndKeepsTheHistory)
{
    const fs::path errors = dir / "errors.txt";
    StartOnWayland(errors);
    // The window settles where weston puts it, at its size, before it is looked at.
    const std::optional<ProgramWindow> view = SettledView(true);
    ASSERT_TRUE(view) << "the index page; the view found: "
                      << (FindViewIn(*output) ? std::to_string(FindViewIn(*output)->width) + "x" +
                                                    std::to_string(FindViewIn(*output)->height)
                                              : "none")
                      << "; the program printed: " << Read(errors) << ScreenSavedTo("wayland-opening.png");
    // The view of a bare X server (558 by 285 with its frame), where every page is
    // seen whole.
    EXPECT_GE(view->width, 556);
    EXPECT_GE(view->height, 283);

    GiveKeyboard(*view);
    WaitUntil([] { return false; }, 300);
    PressKeysym(XK_a);
    const int squareX = view->x + 74, squareY = view->y + 74;  // inside mode A's black square
    for (int answer = 1; answer <= 10; ++answer) {
        ASSERT_TRUE(WaitUntil([&] { return IsBlackAt(display, squareX, squareY); }, 15000)) << "square " << answer << ScreenSavedTo("wayland-square.png");
        WaitUntil([] { return false; }, 200);  // a person's reaction
        if (answer == 3) {
            // Held for 1.2 s: the key repeats, and its repeats are no presses.
            SetKeysym(XK_space, true);
            WaitUntil([] { return false; }, 1200);
            SetKeysym(XK_space, false);
        } else {
            PressKeysym(XK_space);
        }
        ASSERT_TRUE(WaitUntil([&] { return !IsBlackAt(display, squareX, squareY); }, 5000)) << "result " << answer << ScreenSavedTo("wayland-result.png");
    }
    // The History window, from the menu: its chart shows the series just played.
    WaitUntil([] { return false; }, 300);
    const std::uint32_t chartLine = 0x195FC8;  // the averages' colour in a light theme
    EXPECT_EQ(PixelsOfColour(display, output->x, output->y, output->width, output->height, chartLine), 0);
    // The menu may come up after its key's H under load (the H then goes to the page):
    // where no chart comes, the menu is closed and opened again, three times at most.
    bool charted = false;
    for (int attempt = 0; attempt < 3 && !charted; ++attempt) {
        PressKeysymWith(XK_Alt_L, XK_m);
        WaitUntil([] { return false; }, 800);
        PressKeysym(XK_h);
        charted = WaitUntil([&] {
            return PixelsOfColour(display, output->x, output->y, output->width, output->height, chartLine) > 20;
        }, 8000);
        if (!charted) {
            PressKeysym(XK_Escape);
            WaitUntil([] { return false; }, 500);
        }
    }
    EXPECT_TRUE(charted) << "the History window's chart" << ScreenSavedTo("wayland-history.png");
    PressKeysym(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] {
        return PixelsOfColour(display, output->x, output->y, output->width, output->height, chartLine) == 0;
    }, 5000)) << "Esc closes it" << ScreenSavedTo("wayland-history-closed.png");
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    // Every answer was kept, timed by the compositor's word on each square.
    history::Problem problem;
    const auto log = history::SqliteHistory::OpenForReading((dir / history::kDatabaseName).string(), &problem);
    ASSERT_TRUE(log) << "the history";
    int kept = 0, presented = 0, fine = 0, fractions = 0, refreshed = 0, guessed = 0, onWeston = 0;
    std::string coarse;  // the answers not timed finely, to say why
    log->ForEachAnswer([&](const history::StoredAnswer& row) {
        ++kept;
        onWeston += row.session.id == 1 && row.session.desktop == "Wayland" && row.session.compositor == "weston";
        presented += row.answer.verdict == history::Verdict::Reaction &&
                     row.answer.displayTime == "wayland-presentation" && row.answer.shownMs > 0;
        // weston stamps both moments finely: its presentation feedback and its
        // stamps of key events (the input-timestamps protocol).
        fine += row.answer.resolutionUs == 1 && row.answer.stampSource == "event-converted";
        if (row.answer.resolutionUs != 1 || row.answer.stampSource != "event-converted")
            coarse += " answer " + std::to_string(kept) + ": " + std::to_string(row.answer.rawMs) + " ms, " +
                      std::to_string(row.answer.rawUs) + " us, press from " + row.answer.stampSource + ";";
        fractions += row.answer.rawUs % 1000 != 0;
        // Its feedback gives the output's refresh, and on its X11 back end none of
        // the flags that would claim vertical sync or a hardware clock: a guess.
        refreshed += row.answer.refreshUs > 0;
        guessed += row.answer.presentationFlags.empty();
        return true;
    });
    EXPECT_EQ(refreshed, 10);
    EXPECT_EQ(guessed, 10);
    EXPECT_EQ(kept, 10);
    EXPECT_EQ(presented, 10);
    EXPECT_GE(fine, 10 - MissedStampsAllowed()) << "answers timed to the microsecond at both ends, each press at the compositor's own "
                           "stamp of it (weston's X11 back end stamps input by the wall clock);"
                        << coarse;
    EXPECT_GT(fractions, 0) << "fractions of a millisecond";
    EXPECT_EQ(onWeston, 10) << "the session's desktop and compositor";
    history::Summary summary;
    ASSERT_TRUE(log->ReadSummary(0, &summary));
    EXPECT_EQ(summary.modes[0].averages.size(), 1u);
    // The window says that those times rest on the compositor's estimate.
    ASSERT_TRUE(summary.modes[0].timing);
    EXPECT_EQ(summary.modes[0].timing->guessed, 10);
    EXPECT_EQ(summary.modes[0].timing->guess, history::Guess::Estimated);
    const auto records = RecordsIn(dir / records::kIniName);
    ASSERT_TRUE(records) << "the records file";
    EXPECT_GT(records->records[0], 0.0) << "mode A's record, from the series";
    EXPECT_EQ(Read(errors), "") << "what the program printed";
}

// A study's protocol on the Wayland bed: the instructions gone on from with a click,
// a sleepiness rating by keys, a pause that waits out its seconds before a key goes
// on; the session kept with its labels, and, the program ended before its last
// step, marked as ended early.
TEST_F(WaylandTest, AProtocolIsPlayedStepByStep)
{
    std::ofstream(dir / "brief.toml") << "name = \"Brief\"\n\n[[step]]\ntype = \"instructions\"\ntext.en = \"Welcome.\"\n\n"
                                         "[[step]]\ntype = \"rating\"\nscale = \"kss\"\n\n"
                                         "[[step]]\ntype = \"pause\"\nseconds = 3\n\n"
                                         "[[step]]\ntype = \"instructions\"\ntext.en = \"Last.\"\n\n"
                                         "[[step]]\ntype = \"rating\"\nscale = \"kss\"\n";
    const fs::path errors = dir / "errors.txt";
    program = Spawn(dir, display, {Program(), "--protocol", "brief.toml", "--participant", "y2", nullptr},
                    {"WAYLAND_DISPLAY=" + socket, "GDK_BACKEND=wayland", "XDG_RUNTIME_DIR=" + runtime.string()},
                    Limits{false, errors.string()});
    std::optional<ProgramWindow> view = SettledView(false);
    ASSERT_TRUE(view) << "the window; the program printed: " << Read(errors) << ScreenSavedTo("wayland-study.png");
    GiveKeyboard(*view);  // the click goes on from the instructions
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_8);
    PressKeysym(XK_Return);
    WaitUntil([] { return false; }, 1000);
    PressKeysym(XK_space);  // too soon: the pause is not over
    WaitUntil([] { return false; }, 2800);
    PressKeysym(XK_space);  // over: the last instructions
    WaitUntil([] { return false; }, 300);
    PressKeysym(XK_3);       // goes on from them to the last rating
    PressKeysym(XK_Return);  // with nothing chosen yet: nothing kept
    WaitUntil([] { return false; }, 500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    history::Problem problem;
    const auto log = history::SqliteHistory::OpenForReading((dir / history::kDatabaseName).string(), &problem);
    ASSERT_TRUE(log) << "the history";
    std::vector<history::KeptSession> sessions;
    ASSERT_TRUE(log->ReadSessions(&sessions));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].session.participant + "/" + sessions[0].session.protocol, "y2/Brief");
    EXPECT_EQ(sessions[0].session.desktop, "Wayland");
    EXPECT_TRUE(sessions[0].endedEarly) << "ended at its last rating";
    std::vector<history::KeptRating> ratings;
    ASSERT_TRUE(log->ReadRatings(&ratings));
    ASSERT_EQ(ratings.size(), 1u) << "a key during the pause went on from it";
    EXPECT_EQ(ratings[0].rating.value, 8);

    // The History window of this history with a series of the machine's own user
    // beside: its chart shows everyone's series, and none once the participant (who
    // rated, and played none) is chosen by the keys.
    ASSERT_TRUE(KeepOwnSeries(dir / history::kDatabaseName, 280));
    StartOnWayland(errors);
    view = SettledView(true);
    ASSERT_TRUE(view) << "started again; the program printed: " << Read(errors) << ScreenSavedTo("wayland-again.png");
    GiveKeyboard(*view);
    WaitUntil([] { return false; }, 300);
    const std::uint32_t chartLine = 0x195FC8;  // the averages' colour in a light theme
    auto line = [&] { return PixelsOfColour(display, output->x, output->y, output->width, output->height, chartLine); };
    bool charted = false;
    for (int attempt = 0; attempt < 3 && !charted; ++attempt) {  // the menu may miss its H under load
        PressKeysymWith(XK_Alt_L, XK_m);
        WaitUntil([] { return false; }, 800);
        PressKeysym(XK_h);
        charted = WaitUntil([&] { return line() > 20; }, 8000);
        if (!charted) {
            PressKeysym(XK_Escape);
            WaitUntil([] { return false; }, 500);
        }
    }
    ASSERT_TRUE(charted) << "everyone's series" << ScreenSavedTo("wayland-history-everyone.png");
    PressKeysym(XK_Tab);  // from the modes to the choice of whom
    WaitUntil([] { return false; }, 300);
    PressKeysym(XK_Down);
    EXPECT_TRUE(WaitUntil([&] { return line() == 0; }, 5000))
        << "the participant's: none" << ScreenSavedTo("wayland-history-participant.png");
    if (const char* folder = std::getenv("KBR_SCREENSHOT_DIR"))
        ScreenSavedTo(std::string(folder) + "/wayland-history-participant.png");
    PressKeysym(XK_Up);
    EXPECT_TRUE(WaitUntil([&] { return line() > 20; }, 5000))
        << "everyone's again" << ScreenSavedTo("wayland-history-everyone-again.png");
    PressKeysym(XK_Escape);
    WaitUntil([] { return false; }, 500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
}
