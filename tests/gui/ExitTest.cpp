// The records are saved however the program is ended, and nothing it has to say
// at its start or its end goes unseen: the real program, in a process of its own,
// driven through the X server as a person and a desktop drive it.
#include "ProgramTest.h"

// ---------------------------------------------------------------------------------
// Every ordinary end saves the records

class SignalTest : public ProgramTest, public testing::WithParamInterface<const char*> {};

TEST_P(SignalTest, RecordsAreSavedWhenTheProgramIsEnded)
{
    Start();
    ASSERT_TRUE(Started());
    ::kill(program, SignalNamed(GetParam()));
    EXPECT_TRUE(EndedCleanly(End()));
    ExpectSaved();
}

INSTANTIATE_TEST_SUITE_P(Ways, SignalTest, testing::Values("SIGTERM", "SIGINT", "SIGHUP"));

// The end of the desktop session: the display goes away under the program.
TEST_F(ProgramTest, RecordsAreSavedWhenTheDisplayIsLost)
{
    display = FreeDisplay(200 + ::getpid() % 500);
    const pid_t server = Spawn(dir, display, {"/usr/bin/Xvfb", display.c_str(), "-nolisten", "tcp", nullptr});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists("/tmp/.X11-unix/X" + display.substr(1)); }, 15000));
    Start();
    ASSERT_TRUE(Started());
    ::kill(server, SIGTERM);
    Reap(server, 15000);
    ASSERT_TRUE(Reap(program, 15000));  // not End(): that display is gone
    program = 0;
    ExpectSaved();
}

// A desktop still starting (its X server not yet answering) is waited for a moment.
TEST_F(ProgramTest, ADisplayThatIsStillStartingIsWaitedFor)
{
    display = FreeDisplay(700 + ::getpid() % 200);
    Start();
    WaitUntil([] { return false; }, 600);
    const pid_t server = Spawn(dir, display, {"/usr/bin/Xvfb", display.c_str(), "-nolisten", "tcp", nullptr});
    EXPECT_TRUE(Started()) << "the window opened on the display once it answered";
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    ::kill(server, SIGTERM);
    Reap(server, 15000);
}

// Started where it cannot run, or asked wrongly, the program says what is wrong on
// stderr and ends with a status that says so, leaving no file behind.
TEST_F(ProgramTest, WhatStandsInTheWayIsSaidAndEndsTheProgram)
{
    struct Case {
        const char* name;
        std::string environment, arguments;
        int status;
        std::string says;
    };
    const std::string here = fs::canonical(dir).string();
    const Case cases[] = {
        {"an export without its file", "env", "--export-history", 2, "--export-history needs the name of the file"},
        {"an export without a history", "env", "--export-history out.csv", 1,
         "no history found: there is no kbr_dorin.db in " + here},
        {"a PVT of other minutes", "env", "--pvt 5", 2, "--pvt takes the test's minutes, 3 or 10"},
        {"no display", "env -u WAYLAND_DISPLAY -u DISPLAY", "", 1, "no display: DISPLAY and WAYLAND_DISPLAY"},
        {"a display that is not there", "env -u WAYLAND_DISPLAY DISPLAY=:977", "", 1,
         "cannot open the display DISPLAY=:977"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command =
            "cd '" + dir.string() + "' && " + c.environment + " '" + Program() + "' " + c.arguments + " 2>&1";
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_TRUE(out);
        std::string said;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out))
            said += buffer;
        const int status = ::pclose(out);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << said;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_TRUE(fs::is_empty(dir)) << "nothing is written";
    }
}

// A signal while a dialog is open ends the program as cleanly as one without: the
// dialog is ended first, then the window closes and the records are saved.
class DialogSignalTest : public ProgramTest,
                         public testing::WithParamInterface<std::tuple<const char*, const char*>> {};

TEST_P(DialogSignalTest, EndsCleanlyAndSaves)
{
    const std::string dialog = std::get<0>(GetParam());
    Start();
    ASSERT_TRUE(Started());
    UseMenu(dialog == "About program" ? 'a' : 'v');
    ASSERT_TRUE(WaitUntil([&] { return FindProgramWindow(display, program, dialog).has_value(); }, 5000));
    ::kill(program, SignalNamed(std::get<1>(GetParam())));
    const auto status = End();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(EndedCleanly(status)) << (WIFSIGNALED(*status) ? strsignal(WTERMSIG(*status)) : "exit status");
    ExpectSaved();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogSignalTest,
                         testing::Combine(testing::Values("About program", "Validation"),
                                          testing::Values("SIGTERM", "SIGINT", "SIGHUP")));

// While the menu is open GTK drops the desktop's request to close the window; a
// logout would wait for it and then kill the program.
TEST_F(ProgramTest, CloseRequestWhileTheMenuIsOpenIsHonoured)
{
    Start();
    ASSERT_TRUE(Started());
    UseMenu();
    SendCloseRequest(*Window());
    EXPECT_TRUE(EndedCleanly(End()));
    ExpectSaved();
}

// How many connections the X server that writes this audit log (-audit 2) has
// open from the process.
int OpenConnections(const fs::path& log, pid_t pid)
{
    std::istringstream said(Read(log));
    std::set<std::string> open;
    const std::regex connected(R"(client (\d+) connected .*pid=(\d+) \))"), disconnected(R"(client (\d+) disconnected)");
    std::smatch m;
    for (std::string line; std::getline(said, line);)
        if (std::regex_search(line, m, connected) && m[2] == std::to_string(pid))
            open.insert(m[1]);
        else if (std::regex_search(line, m, disconnected))
            open.erase(m[1]);
    return static_cast<int>(open.size());
}

// The program is often the first client of an X server just started (a session of
// its own, a kiosk): when the first client leaves, the server starts its session
// over, and a connection opened meanwhile is refused. The program's look at whether
// the server answers must not be that first client leaving. A busy machine makes
// the moment long; the window opens every time.
TEST_F(ProgramTest, TheFirstClientOfAServerJustStartedOpensItsWindow)
{
    struct BusyMachine {
        BusyMachine()
        {
            for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
                threads.emplace_back([this] {
                    while (busy)
                        ;
                });
        }
        ~BusyMachine()
        {
            busy = false;
            for (auto& t : threads)
                t.join();
        }
        std::atomic<bool> busy{true};
        std::vector<std::thread> threads;
    } busy;
    int opened = 0;
    constexpr int kTries = 5;
    for (int i = 0; i < kTries; ++i) {
        display = FreeDisplay(200 + ::getpid() % 500);
        // The server says which process each client is, and when each goes.
        const fs::path log = dir / "server.log";
        const pid_t server = Spawn(dir, display, {"/usr/bin/Xvfb", display.c_str(), "-nolisten", "tcp", "-audit", "2", nullptr},
                                   {}, {false, log.string()});
        ASSERT_TRUE(WaitUntil([&] { return fs::exists("/tmp/.X11-unix/X" + display.substr(1)); }, 15000));
        Start();
        // Only the server is asked: a look from here, when the program had left
        // the server empty, would start the session over as well.
        int status = 0;
        const auto gone = [&] { return ::waitpid(program, &status, WNOHANG) == program; };
        bool ended = false;
        WaitUntil([&] { return (ended = gone()) || OpenConnections(log, program) >= 2; }, 30000);
        // A refused toolkit connection ends the program at once; one it holds stays.
        ended = ended || WaitUntil(gone, 3000);
        if (!ended) {
            opened += OpenConnections(log, program) > 0;
            ::kill(program, SIGTERM);
            Reap(program, 15000);
        }
        program = 0;
        ::kill(server, SIGTERM);
        Reap(server, 15000);
    }
    EXPECT_EQ(opened, kTries);
}

// ---------------------------------------------------------------------------------
// What the program has to say is seen

// Each message of the start-up stays on the screen for its pause, and the page
// follows it; the program ended while the message shows loses no record.
class StartupMessageTest : public ProgramTest, public testing::WithParamInterface<const char*> {};

TEST_P(StartupMessageTest, ShowsForItsPauseThenThePage)
{
    const std::string situation = GetParam();
    const std::string backup = GoodFile(250.5);
    std::ofstream(dir / "kbr_dorin.bak", std::ios::binary) << backup;
    if (situation != "records missing")
        std::ofstream(dir / "kbr_dorin.ini", std::ios::binary) << std::string(295, 'Z');
    Start();
    ASSERT_TRUE(Sees(ViewShows::Message)) << "the Restored message";
    if (situation == "ended during the message") {
        ::kill(program, SIGTERM);
        EXPECT_TRUE(EndedCleanly(End()));
        const auto saved = RecordsIn(dir / "kbr_dorin.ini");
        ASSERT_TRUE(saved) << "the restored file was damaged";
        EXPECT_EQ(saved->records[0], 250.5);
        EXPECT_EQ(Read(dir / "kbr_dorin.bak"), backup);
        return;
    }
    ASSERT_TRUE(Started()) << "the index page after the pause";
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
}

INSTANTIATE_TEST_SUITE_P(Situations, StartupMessageTest,
                         testing::Values("records missing", "records damaged", "ended during the message"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// A save at exit that cannot be completed (no byte can be written, as on a full
// disk) leaves no empty files behind and says so in the window before it goes.
TEST_F(ProgramTest, ASaveThatCannotCompleteIsToldBeforeTheWindowGoes)
{
    Start({}, Limits{true, {}});
    ASSERT_TRUE(Started());
    ::kill(program, SIGTERM);
    EXPECT_TRUE(Sees(ViewShows::Message)) << "the notice";
    EXPECT_TRUE(EndedCleanly(End()));
    EXPECT_TRUE(fs::is_empty(dir)) << "no empty records files";
}

// Started from the desktop menu, the program keeps its records in the user's data
// folder; from a terminal, in the working directory it was given (the tests above).
TEST_F(ProgramTest, DesktopStartKeepsTheRecordsInTheUsersDataFolder)
{
    fs::create_directories(dir / "cwd");
    const fs::path data = dir / ".local" / "share" / "kbr_dorin";
    program = Spawn(dir / "cwd", display, {Program(), nullptr}, {"KBR_DORIN_DESKTOP=1", "HOME=" + dir.string()});
    ASSERT_TRUE(Started());
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    ExpectSaved(data);
    EXPECT_TRUE(fs::is_empty(dir / "cwd")) << "nothing in the directory it was started from";
}

// A data folder that cannot be used is said in the window, not on a stderr nobody
// reads; the records are then kept where the program was started.
TEST_F(ProgramTest, DesktopStartWithAnUnusableDataFolderSaysSo)
{
    fs::create_directories(dir / "cwd");
    std::ofstream(dir / "not-a-folder") << "x";
    program = Spawn(dir / "cwd", display, {Program(), nullptr},
                    {"KBR_DORIN_DESKTOP=1", "HOME=" + dir.string(), "XDG_DATA_HOME=" + (dir / "not-a-folder").string()});
    ASSERT_TRUE(Sees(ViewShows::Message)) << "the notice";
    ClickIntoTheView();  // read: the click ends it long before its 7 s
    ASSERT_TRUE(Sees(ViewShows::Page, 2000)) << "the page at once";
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    ExpectSaved(dir / "cwd");
}

// ---------------------------------------------------------------------------------
// Ended at any moment: signals (SIGKILL among them) at random moments of the
// start-up, of its records messages, of play, with a dialog open, and of the exit.
// Every file is whole afterwards and no record is lost. KBR_ROUNDS sets the number
// of rounds (20 by default).
TEST_F(ProgramTest, EndedAtRandomMomentsNoFileIsDamagedAndNoRecordLost)
{
    const char* rounds = ::getenv("KBR_ROUNDS");
    const int n = rounds ? std::atoi(rounds) : 20;
    std::mt19937 random(::getpid());
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGKILL};
    const std::string good = GoodFile(250.5);
    std::ofstream(dir / "kbr_dorin.ini", std::ios::binary) << good;
    std::ofstream(dir / "kbr_dorin.bak", std::ios::binary) << good;
    int damaged = 0, lost = 0, unclean = 0;
    for (int round = 0; round < n; ++round) {
        // Every fourth start has a records file to restore, with its message.
        if (round % 4 == 3)
            std::ofstream(dir / "kbr_dorin.ini", std::ios::binary) << std::string(295, 'Z');
        const int sig = signals[random() % 4];
        const int when = static_cast<int>(random() % 5);  // start-up, later, dialog, menu
        Start();
        if (when < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % (when == 0 ? 150 : 600)));
        } else {
            ASSERT_TRUE(Started());
            if (when == 2 && OpenMenu('a'))
                WaitUntil([&] { return FindProgramWindow(display, program, "About program").has_value(); }, 5000);
            else if (when == 3)
                OpenMenu();
        }
        ::kill(program, sig);
        const auto status = End();
        // A signal that comes before the program runs its own code at all ends it
        // there, with nothing loaded; anything else must end it cleanly.
        const bool killedByIt = status && WIFSIGNALED(*status) && WTERMSIG(*status) == sig;
        if (sig != SIGKILL && !EndedCleanly(status) && !(when < 2 && killedByIt)) {
            ++unclean;
            ADD_FAILURE() << "round " << round << ", signal " << sig << " at moment " << when << ": "
                          << (!status ? "did not end" : WIFSIGNALED(*status) ? strsignal(WTERMSIG(*status)) : "exit status");
        }
        // A records file given damaged stays so until a start-up gets as far as
        // restoring it; nothing else may be damaged.
        for (const char* name : {"kbr_dorin.ini", "kbr_dorin.bak"}) {
            const auto contents = RecordsIn(dir / name);
            const bool asGiven = name == std::string("kbr_dorin.ini") && Read(dir / name) == std::string(295, 'Z');
            if (!contents && !asGiven) {
                ++damaged;
                ADD_FAILURE() << name << " damaged in round " << round << ", signal " << sig << " at moment " << when;
            }
            else if (contents && contents->records[0] != 250.5)
                ++lost;
        }
    }
    Start();
    ASSERT_TRUE(Started());
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    for (const char* name : {"kbr_dorin.ini", "kbr_dorin.bak"}) {
        const auto contents = RecordsIn(dir / name);
        EXPECT_TRUE(contents && contents->records[0] == 250.5) << name << " at the end";
    }
    std::printf("%d rounds: %d damaged files, %d lost records, %d unclean ends\n", n, damaged, lost, unclean);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(unclean, 0);
}

// A desktop scale of 2 on a 1024x768 screen leaves 512x384 for windows: the window
// takes what the screen holds and its page is drawn smaller, whole, and plays.
TEST_F(ProgramTest, AtDoubleScaleOnASmallScreenTheWindowFitsAndPlays)
{
    Start({"GDK_SCALE=2"});
    std::optional<ProgramWindow> view;
    const bool fits = WaitUntil([&] {
        const auto w = Window();
        if (!w || w->x < 0 || w->y < 0 || w->x + w->width > 1024 || w->y + w->height > 768)
            return false;
        view = FindViewIn(*w);
        return view && view->x + view->width <= 1024 && view->y + view->height <= 768;
    }, 15000);
    const auto w = Window();
    ASSERT_TRUE(fits) << "the window within the screen: "
                      << (w ? std::to_string(w->width) + "x" + std::to_string(w->height) + "+" + std::to_string(w->x) +
                                  "+" + std::to_string(w->y)
                            : std::string("none"))
                      << ScreenSavedTo("scale2-start.png");
    // Wider than the page at scale 1, so the desktop's scale is still honoured.
    EXPECT_GT(view->width, 800) << view->width;

    // Mode A's square, drawn to the page's scale: 90 of the page's pixels a side.
    const double scale = view->width / 560.0;
    ClickIntoTheView();
    sim.Char('a');
    const int square = static_cast<int>(90 * scale * 90 * scale * 0.8);
    EXPECT_TRUE(WaitUntil([&] {
        return PixelsOfColour(display, view->x, view->y, view->width, view->height, 0x000000) > square;
    }, 15000)) << "the square" << ScreenSavedTo("scale2-square.png");
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
}
