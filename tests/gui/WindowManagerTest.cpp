// The program under window managers: placed quietly, found by its desktop entry, and
// timed by the frames a compositing window manager reports.
#include "ProgramTest.h"

// ---------------------------------------------------------------------------------
// Under a window manager

class WindowManagerTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        manager = Spawn(dir, display, {"/usr/bin/openbox", "--sm-disable", nullptr}, {},
                        Limits{false, (dir / "openbox.log").string()});
        ASSERT_TRUE(WaitUntil([&] { return WindowManagerRuns(display); }, 10000)) << "openbox did not start";
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        ::kill(manager, SIGTERM);
        Reap(manager, 5000);
        WaitUntil([&] { return !WindowManagerRuns(display); }, 5000);
    }
    pid_t manager = 0;
};

// Docks and task switchers find the program's launcher and icon by the window's
// class, which must name the desktop entry.
TEST_F(ProgramTest, TheWindowsClassNamesItsDesktopEntry)
{
    std::string entry;
    for (const auto& file : fs::directory_iterator(KBR_PACKAGING))
        if (file.path().extension() == ".desktop")
            entry = file.path().stem().string();
    ASSERT_FALSE(entry.empty());
    Start();
    ASSERT_TRUE(Started());
    const auto names = ClassOf(*Window());
    EXPECT_EQ(names.first, entry);
    EXPECT_EQ(names.second, entry);
    const std::string desktop = Read(fs::path(KBR_PACKAGING) / (entry + ".desktop"));
    EXPECT_NE(desktop.find("\nStartupWMClass=" + entry + "\n"), std::string::npos);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
}

TEST_F(WindowManagerTest, TheWindowStartsQuietlyWhereItIsPlaced)
{
    const fs::path errors = dir / "errors.txt";
    Start({}, Limits{false, errors.string()});
    ASSERT_TRUE(Started());
    const auto w = Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(FrameOrigin(*w), std::make_pair(100, 100)) << "the frame's top left corner on the screen";
    SendCloseRequest(*w);
    EXPECT_TRUE(EndedCleanly(End()));
    EXPECT_EQ(Read(errors), "") << "what the program printed";
}

// ---------------------------------------------------------------------------------
// Under a compositing window manager that reports frames (mutter as the X server's
// window manager): it copies the window to the screen after the X server has the
// picture, and each square's onset is its own time of drawing that frame, from its
// word on it (_NET_WM_FRAME_DRAWN). The arrival of its later word, which is what
// the program went by before, may come after the square was seen.
class ReportingManagerTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        const fs::path runtime = dir / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        manager = Spawn(dir, display, {"/usr/bin/dbus-run-session", "--", "/usr/bin/mutter", "--x11", "--replace", nullptr},
                        {"XDG_RUNTIME_DIR=" + runtime.string()}, Limits{false, (dir / "mutter.log").string()});
        ASSERT_TRUE(WaitUntil([&] { return WindowManagerRuns(display); }, 20000))
            << "mutter did not start: " << Read(dir / "mutter.log");
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        // dbus-run-session leaves its child running when it is ended itself.
        std::system(("pkill -TERM -P " + std::to_string(manager)).c_str());
        ::kill(manager, SIGTERM);
        Reap(manager, 5000);
        WaitUntil([&] { return !WindowManagerRuns(display); }, 5000);
    }
    pid_t manager = 0;
};

TEST_F(ReportingManagerTest, EachSquareIsTimedByTheScreensChangeOrTheManagersDrawing)
{
    const fs::path errors = dir / "errors.txt";
    Start({}, Limits{false, errors.string()});
    ASSERT_TRUE(Started()) << ScreenSavedTo("mutter-opening.png");
    // Taken where it is found twice half a second apart: the window manager opens
    // the window with an animation.
    std::optional<ProgramWindow> view, before;
    ASSERT_TRUE(WaitUntil([&] {
        before = view;
        const auto w = Window();
        view = w ? FindViewIn(*w) : std::nullopt;
        WaitUntil([] { return false; }, 500);
        return view && before && view->x == before->x && view->y == before->y;
    }, 15000)) << ScreenSavedTo("mutter-view.png");
    ClickAt(display, view->x + view->width / 2, view->y + view->height * 3 / 4);
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_a);
    constexpr int kAnswers = 3;
    for (int answer = 1; answer <= kAnswers; ++answer) {
        ASSERT_TRUE(WaitUntil([&] { return IsBlackAt(display, view->x + 74, view->y + 74); }, 15000))
            << "square " << answer << ScreenSavedTo("mutter-square.png");
        WaitUntil([] { return false; }, 200);  // a person's reaction
        PressKeysym(XK_space);
        ASSERT_TRUE(WaitUntil([&] { return !IsBlackAt(display, view->x + 74, view->y + 74); }, 5000))
            << "result " << answer;
    }
    WaitUntil([] { return false; }, 300);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    history::Problem problem;
    const auto log = history::SqliteHistory::OpenForReading((dir / history::kDatabaseName).string(), &problem);
    ASSERT_TRUE(log) << "the history";
    std::vector<std::string> methods;
    std::set<std::string> desktops;
    log->ForEachAnswer([&](const history::StoredAnswer& row) {
        if (row.answer.verdict == history::Verdict::Reaction)
            methods.push_back(row.answer.displayTime);
        desktops.insert(row.session.desktop + " with " + row.session.compositor);
        return true;
    });
    // The earlier of the server's stamp of the screen's change and mutter's time of
    // drawing, which it takes after its copy to the screen; never the arrival of its
    // word, nor the end of the program's own drawing.
    ASSERT_EQ(methods.size(), static_cast<std::size_t>(kAnswers));
    for (const std::string& method : methods)
        EXPECT_TRUE(method == "x11-damage" || method == "wm-drawn") << method;
    // The session says which desktop it was: the window manager composes the screen.
    ASSERT_EQ(desktops.size(), 1u);
    EXPECT_EQ(desktops.begin()->rfind("X11 with ", 0), 0u) << *desktops.begin();
    EXPECT_NE(desktops.begin()->find("utter"), std::string::npos) << *desktops.begin();
    history::Summary summary;
    ASSERT_TRUE(log->ReadSummary(0, &summary));
    ASSERT_TRUE(summary.modes[0].timing);
    EXPECT_EQ(summary.modes[0].timing->guessed, 0) << "no time rests on a guess";
    EXPECT_EQ(Read(errors), "") << "what the program printed";
}
