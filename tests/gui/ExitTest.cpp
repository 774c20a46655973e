// The records are saved however the program is ended, and nothing it has to say
// at its start or its end goes unseen: the real program, in a process of its own,
// driven through the X server as a person and a desktop drive it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include <wx/uiaction.h>

#include <X11/keysym.h>

#include "ProgramWindow.h"
#include "ScreenPixel.h"
#include "history/Csv.h"
#include "history/sqlite/SqliteHistory.h"
#include "support/Session.h"
#include "view/records/RecordsFile.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The records in a coded records file, when it passes its checks.
std::optional<records::Contents> RecordsIn(const fs::path& file)
{
    std::string plain = Read(file);
    for (std::size_t i = 0; i < plain.size() && i < records::kFileSize; ++i)
        plain[i] = static_cast<char>(((plain[i] & 0x7F) - records::kFileKey[i % records::kFileKey.size()]) & 0xFF);
    return records::ReadGoodFile(plain);
}

// A good coded records file with this mode A record.
std::string GoodFile(double recordA)
{
    const auto home = fs::current_path();
    const fs::path scratch = fs::temp_directory_path() / ("kbr_good_" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);
    {
        Session writer;
        writer.doc.m_bRecordsLoaded = true;
        writer.doc.m_dSessionRecord = {recordA, 0.0, 0.0};
        writer.view.SaveRecords();
    }
    const std::string bytes = Read(scratch / records::kIniName);
    fs::current_path(home);
    fs::remove_all(scratch);
    return bytes;
}

struct Limits {
    bool noFileWrites = false;  // RLIMIT_FSIZE 0: as on a full disk, no byte can be written
    std::string errorsTo;       // a file for all the program prints (standard output and error)
};

// Starts argv in dir with the given display. Everything is prepared before the
// fork: this process has threads, so the child may only make plain system calls.
pid_t Spawn(const fs::path& dir, const std::string& display, const std::vector<const char*>& argv,
            const std::vector<std::string>& extraEnv = {}, Limits limits = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "HOME=", 5) != 0 &&
            std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
            env.emplace_back(*e);
    env.push_back("DISPLAY=" + display);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string where = dir.string();
    struct rlimit none {};
    const int errors =
        limits.errorsTo.empty() ? -1 : ::open(limits.errorsTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    // Started as a desktop starts it, whatever started these tests: nohup, or a
    // shell's background job, hands SIGHUP or SIGINT on ignored, and one sent
    // before the program's first instruction would be lost to it. Held from the
    // fork until they are at their defaults, a signal the test sends meanwhile
    // waits and then ends the child.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int sig : {SIGHUP, SIGINT, SIGTERM})
        sigaddset(&ending, sig);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (errors >= 0) {
            ::dup2(errors, 1);
            ::dup2(errors, 2);
        }
        if (limits.noFileWrites) {
            ::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &none);
        }
        for (const int sig : {SIGHUP, SIGINT, SIGTERM})
            ::signal(sig, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        if (::chdir(where.c_str()) == 0)
            ::execve(argv[0], const_cast<char* const*>(argv.data()), envp.data());
        ::_exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (errors >= 0)
        ::close(errors);
    return pid;
}

// Waits for the process to end; its wait status, or nullopt when it did not end
// within timeoutMs (it is killed then).
std::optional<int> Reap(pid_t pid, int timeoutMs)
{
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }
    return status;
}

// A display number no X server here has: neither its lock file nor its socket
// (the abstract one, which other containers of the machine may share) is taken.
std::string FreeDisplay(int from)
{
    for (int n = from;; ++n) {
        if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        const std::string name = std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(n);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.data(), name.size());
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool taken =
            ::connect(s, reinterpret_cast<sockaddr*>(&address), offsetof(sockaddr_un, sun_path) + name.size()) == 0;
        ::close(s);
        if (!taken)
            return ":" + std::to_string(n);
    }
}

bool EndedCleanly(const std::optional<int>& status)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

const char* const kTitle = "kbr_dorin - test and train your reaction";

// The program under test: this build's, or another build of it (KBR_TEST_PROGRAM,
// such as one built with AddressSanitizer).
const char* Program()
{
    const char* other = ::getenv("KBR_TEST_PROGRAM");
    return other && *other ? other : KBR_PROGRAM;
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kbr_exit_") + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        if (program > 0)
            End(0);  // a program a failed test left running
        fs::remove_all(dir);
    }

    // Waits for the program to end (see Reap), and for the X server to take its
    // window away, so that the next program's window is never mistaken for it.
    std::optional<int> End(int timeoutMs = 15000)
    {
        const auto status = Reap(program, timeoutMs);
        WaitUntil([&] { return !FindProgramWindow(display, program, kTitle); }, 5000);
        program = 0;
        return status;
    }

    void Start(const std::vector<std::string>& env = {}, Limits limits = {})
    {
        program = Spawn(dir, display, {Program(), nullptr}, env, limits);
    }
    std::optional<ProgramWindow> Window() { return FindProgramWindow(display, program, kTitle); }
    bool Sees(ViewShows what, int timeoutMs = 15000)
    {
        return WaitUntil([&] {
            const auto w = Window();
            return w && WhatTheViewShows(*w) == what;
        }, timeoutMs);
    }
    // The records start-up is done and the index page is on the screen.
    bool Started() { return Sees(ViewShows::Page); }

    // Gives the window the keyboard as a person does, with a click into it.
    void ClickIntoTheView()
    {
        const auto w = Window();
        ASSERT_TRUE(w);
        sim.MouseMove(w->x + w->width / 2, w->y + w->height * 3 / 4);
        sim.MouseClick();
    }
    // Opens the menu with Alt+M, then, when key is given, one of its items; false
    // when the menu did not open.
    bool OpenMenu(int key = 0)
    {
        ClickIntoTheView();
        sim.Char('m', wxMOD_ALT);
        if (!WaitUntil([&] { return ViewableWindows(display, program) >= 2; }, 5000))
            return false;
        if (key)
            sim.Char(key);
        return true;
    }
    void UseMenu(int key = 0) { ASSERT_TRUE(OpenMenu(key)) << "the menu opens"; }

    // On a first run the backup copy is written at exit, a copy of the records file.
    void ExpectSaved(const fs::path& where)
    {
        ASSERT_TRUE(fs::exists(where / "kbr_dorin.bak")) << "the records were not saved";
        EXPECT_EQ(Read(where / "kbr_dorin.ini").size(), 295u);
        EXPECT_EQ(Read(where / "kbr_dorin.bak"), Read(where / "kbr_dorin.ini"));
    }
    void ExpectSaved() { ExpectSaved(dir); }

    std::string display = ::getenv("DISPLAY");
    fs::path dir;
    pid_t program = 0;
    wxUIActionSimulator sim;
};

int SignalNamed(const std::string& name)
{
    return name == "SIGTERM" ? SIGTERM : name == "SIGINT" ? SIGINT : SIGHUP;
}

}  // namespace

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

// A picture of the whole screen, for a failure's message.
std::string ScreenSavedTo(const std::string& file)
{
    const std::string command = "import -window root '" + file + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? "; the screen is in " + (fs::current_path() / file).string() : "";
}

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
        ASSERT_EQ(a.mode, 'p');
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
    std::optional<ProgramWindow> view, before;
    ASSERT_TRUE(WaitUntil([&] {
        before = view;
        view = FindViewIn(*output);
        const bool settled = view && before && view->x == before->x && view->y == before->y &&
                             view->width == before->width && view->height == before->height;
        WaitUntil([] { return false; }, 200);
        return settled && WhatTheViewShows(*view) == ViewShows::Page;
    }, 15000)) << "the index page; the program printed: " << Read(errors) << ScreenSavedTo("wayland-pvt-opening.png");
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
        if (a.mode != 'p' || a.colour != "red")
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
    EXPECT_EQ(fine, kResponses) << "to the microsecond:" << said;
}

TEST_F(WaylandTest, OpensWholePlaysASeriesSavesTheRecordsAndKeepsTheHistory)
{
    const fs::path errors = dir / "errors.txt";
    StartOnWayland(errors);
    // The window settles where weston puts it, at its size, before it is looked at.
    std::optional<ProgramWindow> view, before;
    ASSERT_TRUE(WaitUntil([&] {
        before = view;
        view = FindViewIn(*output);
        const bool settled = view && before && view->x == before->x && view->y == before->y &&
                             view->width == before->width && view->height == before->height;
        WaitUntil([] { return false; }, 200);
        return settled && WhatTheViewShows(*view) == ViewShows::Page;
    }, 15000)) << "the index page; the view found: "
               << (view ? std::to_string(view->width) + "x" + std::to_string(view->height) : "none")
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
        fine += row.answer.resolutionUs == 1;
        if (row.answer.resolutionUs != 1)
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
    EXPECT_EQ(fine, 10) << "answers timed to the microsecond at both ends;" << coarse;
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

// ---------------------------------------------------------------------------------
// The Windows build (KBR_WINDOWS_PROGRAM, which make test gives) under Wine, on this
// X server: the same user, through the same X server, against the .exe.

namespace {

class WindowsProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        const char* exe = ::getenv("KBR_WINDOWS_PROGRAM");
        if (!exe || !*exe)
            GTEST_SKIP() << "no Windows build given (KBR_WINDOWS_PROGRAM; make test gives it)";
        this->exe = exe;
        ASSERT_TRUE(fs::exists(this->exe)) << this->exe;
        // One Wine prefix for the run: making one takes seconds.
        prefix = fs::temp_directory_path() / ("kbr_wineprefix_" + std::to_string(::getpid()));
    }
    // keepHistory: the answers go into the program's history, as a user's do;
    // otherwise into CSV rows, as the timing benchmarks read them.
    void StartExe(std::vector<const char*> arguments = {}, bool keepHistory = false)
    {
        std::vector<const char*> argv = {"/usr/bin/wine", exe.c_str()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all"};
        if (!keepHistory)
            env.push_back("KBR_DORIN_ANSWERS_CSV=" + (dir / "answers.csv").string());
        program = Spawn(dir, display, argv, env, Limits{false, (dir / "wine.log").string()});
    }
    std::optional<ProgramWindow> View()
    {
        const auto w = FindWindowTitled(display, kTitle);
        return w ? FindViewIn(*w) : std::nullopt;
    }
    // The view once the window shows the page and has settled: while Wine lays the
    // window out, its first frames may show a view where the menu and the toolbar
    // are still to come.
    bool WaitForPage(std::optional<ProgramWindow>& view, int timeoutMs)
    {
        std::optional<ProgramWindow> before;
        return WaitUntil([&] {
            before = view;
            view = View();
            const auto w = FindWindowTitled(display, kTitle);
            const bool settled = view && before && view->x == before->x && view->y == before->y &&
                                 view->width == before->width && view->height == before->height;
            WaitUntil([] { return false; }, 300);
            return settled && w && WhatTheViewShows(*w) == ViewShows::Page;
        }, timeoutMs);
    }
    // What a person sees of the dialog so titled (read by a program beside it, and
    // from the screen): the texts that do not show whole (a field scrolled or run
    // past its end, a label whose text runs into its right edge), and how far the
    // dialog's centre stands from its owner's.
    struct DialogSeen {
        bool found = false;
        std::vector<std::string> cut;
        long offsetX = 0, offsetY = 0;
        std::string told;  // what the probe said, for the failure messages
    };
    DialogSeen SeeDialog(const char* title)
    {
        DialogSeen seen;
        const char* probe = ::getenv("KBR_WINDOWS_PROBE");
        if (!probe || !*probe)
            return seen;
        const fs::path out = dir / "probe.txt";
        const pid_t pid = Spawn(dir, display, {"/usr/bin/wine", probe, title, "10", nullptr},
                                {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all"}, Limits{false, out.string()});
        Reap(pid, 30000);
        seen.told = Read(out);
        std::istringstream lines(seen.told);
        std::string line;
        long dialog[4] = {}, owner[4] = {};
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string what;
            long r[4] = {};
            in >> what >> r[0] >> r[1] >> r[2] >> r[3];
            if (what == "dialog") {
                seen.found = true;
                std::copy(r, r + 4, dialog);
            } else if (what == "owner") {
                std::copy(r, r + 4, owner);
            } else if (what == "edit") {
                std::string word, text;
                int first = 0, last = 0, width = 0;
                in >> word >> first >> word >> last >> word >> width >> word;
                std::getline(in, text);
                text = text.substr(1);
                const int chars = static_cast<int>(text.size());
                const int advance = chars > 1 ? (last - first) / (chars - 1) : 6;
                if (first < 0 || last + advance > width)
                    seen.cut.push_back("field '" + text + "'");
            } else if (what == "label") {
                std::string word, text;
                int needs = 0;
                in >> word >> needs >> word;
                std::getline(in, text);
                // A label of one line (a paragraph wraps) narrower than its text.
                if (r[3] - r[1] < 20 && needs > r[2] - r[0])
                    seen.cut.push_back("label '" + text.substr(1) + "'");
            }
        }
        seen.offsetX = (dialog[0] + dialog[2]) / 2 - (owner[0] + owner[2]) / 2;
        seen.offsetY = (dialog[1] + dialog[3]) / 2 - (owner[1] + owner[3]) / 2;
        return seen;
    }
    // Both dialogs as the user opens them: whole, and centred on the window.
    void ExpectWholeAndCentred(const char* title)
    {
        if (!::getenv("KBR_WINDOWS_PROBE"))
            return;
        const DialogSeen seen = SeeDialog(title);
        if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
            ScreenSavedTo(std::string(shot) + "/windows-" + title + ".png");
        ASSERT_TRUE(seen.found) << title << ": " << seen.told;
        std::string cut;
        for (const auto& c : seen.cut)
            cut += c + "; ";
        EXPECT_TRUE(seen.cut.empty()) << title << " cuts " << cut << "\n" << seen.told
                                      << ScreenSavedTo(std::string("windows-") + title + ".png");
        EXPECT_LE(std::abs(seen.offsetX), 2) << title << " not centred on the window:\n" << seen.told;
        EXPECT_LE(std::abs(seen.offsetY), 2) << title << " not centred on the window:\n" << seen.told;
    }

    // What a screen reader finds in the window so titled, walked from outside by
    // another program under the same Wine (KBR_WINDOWS_READER, which make test
    // gives): for each of `named`, an object of that window class (and control id,
    // where given: "Edit 1005") and name among the window's objects that are shown
    // (a name that ends in a space: the start of one).
    struct Named {
        const char* kind;
        const char* name;
    };
    void ExpectNamedForScreenReaders(const char* title, std::initializer_list<Named> named)
    {
        const char* reader = ::getenv("KBR_WINDOWS_READER");
        if (!reader || !*reader)
            return;
        const fs::path out = dir / "objects.txt";
        Reap(Spawn(dir, display, {"/usr/bin/wine", reader, "--window", title, nullptr},
                   {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all"}, Limits{false, out.string()}),
             30000);
        const std::string objects = Read(out);
        std::vector<std::pair<std::string, std::string>> found;  // each object's "class id role" and name
        std::istringstream lines(objects);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t start = line.find_first_not_of(' '), colon = line.find(": ");
            if (start != std::string::npos && colon != std::string::npos)
                found.emplace_back(line.substr(start, colon - start) + " ", line.substr(colon + 2));
        }
        for (const Named& want : named) {
            const std::string kind = std::string(want.kind) + " ", name = want.name;
            const bool start = !name.empty() && name.back() == ' ';
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const auto& object) {
                return object.first.rfind(kind, 0) == 0 &&
                       (start ? object.second.rfind(name, 0) == 0 : object.second == name);
            })) << title << ": no " << want.kind << " named \"" << name << "\" among its objects:\n" << objects;
        }
    }

    // The user's %APPDATA%\kbr_dorin in the prefix: where the program keeps its
    // records when the folder it starts in holds none.
    fs::path DataFolder() const
    {
        for (const auto& user : fs::directory_iterator(prefix / "drive_c" / "users"))
            if (user.path().filename() != "Public" && user.path().filename() != "public")
                return user.path() / "AppData" / "Roaming" / "kbr_dorin";
        return {};
    }
    // Ends the program as a user closing its window does.
    bool Close()
    {
        const auto w = FindWindowTitled(display, kTitle);
        if (!w)
            return false;
        SendCloseRequest(*w);
        const bool ended = EndedCleanly(Reap(program, 20000));
        program = 0;
        WaitUntil([&] { return !FindWindowTitled(display, kTitle); }, 5000);
        return ended;
    }
    // Dark pixels of the view's line at (x, y), 220 by 16 pixels.
    int DarkIn(const ProgramWindow& view, int x, int y)
    {
        int dark = 0;
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 220; i += 2)
                dark += IsBlackAt(display, view.x + x + i, view.y + y + j);
        return dark;
    }
    // Mode A's square (30..120 at 96 dpi, 45..180 at 144): black all over its middle,
    // where no text of a page (bold, black) is black at every point.
    bool SquareShown(const ProgramWindow& view)
    {
        for (const auto& [x, y] : {std::pair{50, 50}, {74, 74}, {100, 100}, {50, 100}, {100, 50}})
            if (!IsBlackAt(display, view.x + x, view.y + y))
                return false;
        return true;
    }
    // Gives the window the keyboard with a click and chooses mode A; true when its
    // first square comes.
    bool ChooseModeA(const ProgramWindow& view)
    {
        ClickAt(display, view.x + view.width / 2, view.y + view.height * 3 / 4);
        WaitUntil([] { return false; }, 500);
        PressKeysym(XK_a);
        return WaitUntil([&] { return SquareShown(view); }, 15000);
    }
    // Plays answers in mode A with the view's square at 30..120.
    void Answer(const ProgramWindow& view, int count)
    {
        for (int answer = 1; answer <= count; ++answer) {
            ASSERT_TRUE(WaitUntil([&] { return SquareShown(view); }, 15000))
                << "square " << answer << ScreenSavedTo("windows-square.png");
            WaitUntil([] { return false; }, 200);  // a person's reaction
            PressKeysym(XK_space);
            ASSERT_TRUE(WaitUntil([&] { return !IsBlackAt(display, view.x + 74, view.y + 74); }, 5000))
                << "result " << answer;
        }
    }
    void TearDown() override
    {
        if (program > 0) {
            ::kill(program, SIGKILL);
            Reap(program, 5000);
            program = 0;
        }
        if (!prefix.empty() && fs::exists(prefix)) {
            const std::string stop = "WINEPREFIX=" + prefix.string() + " wineserver -k >/dev/null 2>&1";
            if (std::system(stop.c_str()) >= 0)
                fs::remove_all(prefix);
        }
        ProgramTest::TearDown();
    }

    std::string exe;
    fs::path prefix;
};

}  // namespace

TEST_F(WindowsProgramTest, PlaysASeriesKeepsTheRecordsAndOpensItsDialogs)
{
    StartExe();
    std::optional<ProgramWindow> view;
    // The first start under a new Wine prefix sets the prefix up first.
    ASSERT_TRUE(WaitForPage(view, 90000)) << "the window with its title and the index page" << Read(dir / "wine.log")
                                          << ScreenSavedTo("windows-start.png");
    EXPECT_GE(view->width, 540) << view->x << "," << view->y << " " << view->width << "x" << view->height;
    EXPECT_GE(view->height, 260);
    // The language in use is not offered: its flag (English, a red cross on white)
    // faded, as GTK shows it, not greyed into a grid. Its cross is the toolbar's only
    // pale red but for a few pixels at the edges of other pictures (7 where the flag
    // was grey; 103 with its cross).
    int paleRed = 0;
    for (int y = std::max(0, view->y - 40); y < view->y; ++y)
        for (int x = view->x; x < view->x + view->width; ++x) {
            const std::int32_t c = ReadScreenPixel(x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            paleRed += c >= 0 && r >= 200 && r - g >= 40 && g >= 100 && b >= 100;
        }
    EXPECT_GT(paleRed, 50) << ScreenSavedTo("windows-toolbar.png");

    ASSERT_TRUE(ChooseModeA(*view)) << "mode A's first square" << ScreenSavedTo("windows-mode-a.png");
    Answer(*view, 10);
    WaitUntil([] { return false; }, 500);
    EXPECT_GT(DarkIn(*view, 230, 120), 20) << "the session record's line" << ScreenSavedTo("windows-series.png");
    EXPECT_EQ(DarkIn(*view, 230, 140), 0) << "no total record yet";

    // The Validation dialog from the menu, closed with Esc.
    PressKeysymWith(XK_Alt_L, XK_m);
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_v);
    EXPECT_TRUE(WaitUntil([&] { return FindWindowTitled(display, "Validation").has_value(); }, 10000))
        << "the Validation dialog" << ScreenSavedTo("windows-validation.png");
    // Its numbers whole (a validator has ten digits), centred on the window.
    ExpectWholeAndCentred("Validation");
    // Each field named by its label, the fields to check too (each took the last
    // of their three labels), and the verdict's by its button.
    ExpectNamedForScreenReaders("Validation", {{"Edit 1018", "HdVol"},
                                               {"Edit 1024", "record"},
                                               {"Edit 1002", "validator"},
                                               {"Edit 1005", "HdVol"},
                                               {"Edit 1003", "record"},
                                               {"Edit 1004", "validator"},
                                               {"Edit 1006", "verify"}});
    PressKeysym(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !FindWindowTitled(display, "Validation"); }, 10000));

    // The About box from the menu: whole and centred too.
    PressKeysymWith(XK_Alt_L, XK_m);
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_a);
    EXPECT_TRUE(WaitUntil([&] { return FindWindowTitled(display, "About program").has_value(); }, 10000))
        << "the About box" << ScreenSavedTo("windows-about.png");
    ExpectWholeAndCentred("About program");
    PressKeysym(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !FindWindowTitled(display, "About program"); }, 10000));

    // Russian from the menu: Menu, Language..., Russian.
    PressKeysymWith(XK_Alt_L, XK_m);
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_l);
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_r);
    WaitUntil([] { return false; }, 500);

    // Started in a folder that holds no records (as the Start menu and Explorer
    // start it in its own folder), it keeps them in the user's %APPDATA%\kbr_dorin.
    ASSERT_TRUE(Close()) << "ended cleanly";
    EXPECT_FALSE(fs::exists(dir / "kbr_dorin.ini")) << "nothing written where it was started";
    const fs::path data = DataFolder();
    ASSERT_FALSE(data.empty()) << "no user in the prefix";
    ExpectSaved(data);
    const auto saved = RecordsIn(data / "kbr_dorin.ini");
    ASSERT_TRUE(saved) << "a good records file";
    EXPECT_GT(saved->records[0], 0.0) << "mode A's record, from the series";
    EXPECT_EQ(saved->language, 'R');
    // Each answer with the desktop of its session.
    {
        std::ifstream csv(dir / "answers.csv");
        std::vector<history::StoredAnswer> rows;
        EXPECT_TRUE(history::ReadCsv(csv, &rows));
        ASSERT_EQ(rows.size(), 10u);
        for (const auto& row : rows)
            EXPECT_EQ(row.session.desktop.rfind("Wine ", 0), 0u) << row.session.desktop;
    }

    // The next start reads them: one answer shows the total record's line.
    StartExe();
    view.reset();
    ASSERT_TRUE(WaitForPage(view, 30000)) << "started again";
    ASSERT_TRUE(ChooseModeA(*view)) << "mode A's first square";
    Answer(*view, 1);
    WaitUntil([] { return false; }, 500);
    EXPECT_GT(DarkIn(*view, 230, 140), 20) << "the total record read at start" << ScreenSavedTo("windows-again.png");
    EXPECT_TRUE(Close());
}

// The history on Windows: a series played is kept, the History window opened from
// the menu draws its chart, and the command line's export holds its answers.
TEST_F(WindowsProgramTest, KeepsTheHistoryShowsItsChartAndExportsIt)
{
    bool excluded = false;  // the session, on the Sessions page
    StartExe({}, true);
    std::optional<ProgramWindow> view;
    ASSERT_TRUE(WaitForPage(view, 90000)) << "the window" << Read(dir / "wine.log") << ScreenSavedTo("windows-start.png");
    ASSERT_TRUE(ChooseModeA(*view)) << "mode A's first square";
    Answer(*view, 10);
    WaitUntil([] { return false; }, 1500);  // the series is kept after its result shows

    // Menu, History.
    PressKeysymWith(XK_Alt_L, XK_m);
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_h);
    std::optional<ProgramWindow> window;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindWindowTitled(display, "History")).has_value(); }, 15000))
        << "the History window" << ScreenSavedTo("windows-history-none.png");
    // Its chart: the series' average as a dot of the line's colour, and the ten
    // times in the histogram's bars of the last 30 days.
    int lineDots = 0, recentBars = 0;
    WaitUntil([&] {
        window = FindWindowTitled(display, "History");
        if (!window)
            return false;
        lineDots = PixelsOfColour(display, window->x, window->y, window->width, window->height, 0x195FC8);
        recentBars = PixelsOfColour(display, window->x, window->y, window->width, window->height, 0xE67D00);
        return lineDots > 10 && recentBars > 100;
    }, 15000);
    std::string shot = "windows-history.png";
    if (const char* folder = std::getenv("KBR_SCREENSHOT_DIR"))
        ScreenSavedTo(shot = std::string(folder) + "/windows-history.png");
    EXPECT_GT(lineDots, 10) << "the series average" << ScreenSavedTo(shot);
    EXPECT_GT(recentBars, 100) << "the times of the last 30 days" << ScreenSavedTo(shot);
    EXPECT_GE(window->width, 640) << window->width << "x" << window->height;
    // Its texts whole, centred across the window and on the screen (taller than
    // the room below the window, it stands at the screen's top); the chart's name,
    // which a screen reader speaks, says what it shows.
    if (::getenv("KBR_WINDOWS_PROBE")) {
        const DialogSeen charts = SeeDialog("History");
        EXPECT_TRUE(charts.found) << charts.told;
        EXPECT_TRUE(charts.cut.empty()) << charts.told;
        EXPECT_LE(std::abs(charts.offsetX), 2) << charts.told;
        EXPECT_TRUE(window->y >= 0 && window->y + window->height <= 768) << charts.told;
        EXPECT_NE(charts.told.find(" text Mode A. Series: 1, from "), std::string::npos) << charts.told;
        ExpectNamedForScreenReaders("History", {{"Button", "Mode A"},
                                                {"Button", "Mode B"},
                                                {"Button", "Mode C"},
                                                {"Button", "PVT"},
                                                {"kbr_dorin_chart", "Mode A. Series: 1, from "},
                                                {"Button", "Export CSV..."},
                                                {"Button", "Export BIDS..."},
                                                {"Button", "Close"}});
        // The chart takes the keyboard (Tab past the pages' names) and picks the
        // latest series with End: its time and average come first in its name.
        for (int tab = 0; tab < 2; ++tab) {
            PressKeysym(XK_Tab);
            WaitUntil([] { return false; }, 300);
        }
        PressKeysym(XK_End);
        WaitUntil([] { return false; }, 300);
        const DialogSeen picked = SeeDialog("History");
        const std::size_t named = picked.told.find("chart ");
        ASSERT_NE(named, std::string::npos) << picked.told;
        const std::string name = picked.told.substr(named, picked.told.find('\n', named) - named);
        EXPECT_NE(name.find(" ms. Mode A. Series: 1, from "), std::string::npos) << name;
        EXPECT_EQ(name.find(" text Mode A."), std::string::npos) << "no series picked: " << name;
        // The Sessions page, from the chart as in any window of tabs: Ctrl+Tab to the
        // Measures page, whose list a screen reader names by the page's name, and
        // Ctrl+PageDown past it. Then the session, and its ten answers as the series
        // judged them.
        PressKeysymWith(XK_Control_L, XK_Tab);
        WaitUntil([] { return false; }, 500);
        ExpectNamedForScreenReaders("History", {{"SysListView32", "Measures:"}});
        PressKeysymWith(XK_Control_L, XK_Next);
        WaitUntil([] { return false; }, 500);
        const DialogSeen sessions = SeeDialog("History");
        // Each list named by the label before it.
        ExpectNamedForScreenReaders("History", {{"SysListView32", "Sessions:"},
                                                {"SysListView32", "Answers of the session:"},
                                                {"Button", "Exclude session"},
                                                {"Button", "Exclude series"}});
        int sessionRows = 0, reactions = 0;
        std::istringstream lines(sessions.told);
        for (std::string line; std::getline(lines, line);) {
            sessionRows += line.rfind("row 1111 ", 0) == 0;
            reactions += line.rfind("row 1112 ", 0) == 0 && line.find(" | reaction | ") != std::string::npos;
        }
        EXPECT_EQ(sessionRows, 1) << sessions.told;
        EXPECT_EQ(reactions, 10) << sessions.told;
        if (const char* folder = std::getenv("KBR_SCREENSHOT_DIR"))
            ScreenSavedTo(std::string(folder) + "/windows-history-sessions.png");
        // The session excluded with its button's access key: marked in its row (and
        // in the export below).
        PressKeysymWith(XK_Alt_L, XK_i);
        WaitUntil([] { return false; }, 500);
        const DialogSeen marked = SeeDialog("History");
        const std::size_t at = marked.told.find("row 1111 ");
        ASSERT_NE(at, std::string::npos) << marked.told;
        std::string line = marked.told.substr(at, marked.told.find('\n', at) - at);
        if (!line.empty() && line.back() == '\r')  // the probe's lines end as Windows's do
            line.pop_back();
        EXPECT_TRUE(line.size() > 9 && line.compare(line.size() - 9, 9, "| session") == 0) << line;
        excluded = true;
    }
    PressKeysym(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !FindWindowTitled(display, "History"); }, 10000)) << "closed with Esc";
    ASSERT_TRUE(Close()) << "ended cleanly";
    EXPECT_TRUE(fs::exists(DataFolder() / "kbr_dorin.db")) << "the history beside the records";

    // kbr_dorin.exe --export-history, started where nothing of it is kept.
    const pid_t exporter = Spawn(dir, display, {"/usr/bin/wine", exe.c_str(), "--export-history", "export.csv", nullptr},
                                 {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all"},
                                 Limits{false, (dir / "export.log").string()});
    EXPECT_TRUE(EndedCleanly(Reap(exporter, 60000))) << Read(dir / "export.log");
    std::ifstream csv(dir / "export.csv");
    std::vector<history::StoredAnswer> rows;
    ASSERT_TRUE(history::ReadCsv(csv, &rows)) << Read(dir / "export.log");
    ASSERT_EQ(rows.size(), 10u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.answer.mode, 'a');
        EXPECT_EQ(row.answer.verdict, history::Verdict::Reaction);
        EXPECT_GT(row.answer.rawMs, 150);
        EXPECT_NE(row.series, 0) << "each answer with the series it ended in";
        EXPECT_EQ(row.excluded, excluded);
        EXPECT_EQ(row.session.desktop.rfind("Wine ", 0), 0u) << row.session.desktop;
    }
    // The other two exports, as on Linux: the measures of the session and its
    // series, and the BIDS dataset.
    const auto statusOf = [&](std::vector<const char*> arguments) {
        std::vector<const char*> argv = {"/usr/bin/wine", exe.c_str()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back(nullptr);
        return Reap(Spawn(dir, display, argv, {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all"},
                          Limits{false, (dir / "export.log").string()}),
                    60000);
    };
    const auto run = [&](std::vector<const char*> arguments) { return EndedCleanly(statusOf(arguments)); };
    EXPECT_TRUE(run({"--export-measures", "measures.csv"})) << Read(dir / "export.log");
    const std::string measures = Read(dir / "measures.csv");
    EXPECT_EQ(std::count(measures.begin(), measures.end(), '\n'), 3) << "its header, the session, the series:\n"
                                                                      << measures;
    EXPECT_TRUE(run({"--export-bids", "dataset", "--participant", "w1"})) << Read(dir / "export.log");
    EXPECT_TRUE(fs::exists(dir / "dataset" / "sub-w1" / "beh" / "sub-w1_task-simple_run-1_beh.tsv"))
        << Read(dir / "export.log");

    // The command line is taken as on Linux: what the program does not take is
    // said, with status 2, and no window opens.
    struct Line {
        std::vector<const char*> arguments;
        int status;
        const char* says;
    } lines[] = {
        {{"--bogus"}, 2, "kbr_dorin: unexpected argument '--bogus' (try --help)"},
        {{"--pvt", "5"}, 2, "kbr_dorin: --pvt takes the test's minutes, 3 or 10"},
        {{"--pvt", "3", "extra"}, 2, "kbr_dorin: unexpected argument 'extra'"},
        {{"--export-history", "x.csv", "extra"}, 2, "kbr_dorin: unexpected argument 'extra'"},
        {{"--export-bids", "ds2", "--participant", ""}, 2, "--participant needs the participant's label"},
        {{"--version"}, 0, "kbr_dorin "},
        {{"--help"}, 0, "Usage: kbr_dorin.exe"},
    };
    for (const Line& line : lines) {
        const auto status = statusOf(line.arguments);
        ASSERT_TRUE(status && WIFEXITED(*status)) << line.arguments[0];
        EXPECT_EQ(WEXITSTATUS(*status), line.status) << line.arguments[0];
        EXPECT_NE(Read(dir / "export.log").find(line.says), std::string::npos)
            << line.arguments[0] << ": " << Read(dir / "export.log");
    }
    EXPECT_FALSE(fs::exists(dir / "ds2"));
}

// The PVT on Windows, started from the command line: the counter answered through
// the X server, each trial in the answers' rows.
TEST_F(WindowsProgramTest, AShortPvtBIsPlayedAndItsTrialsKept)
{
    StartExe({"--pvt", "3"});
    std::optional<ProgramWindow> view;
    ASSERT_TRUE(WaitUntil([&] { return (view = View()).has_value(); }, 60000)) << ScreenSavedTo("windows-pvt.png");
    auto red = [&] {
        return PixelsOfColour(display, view->x + view->width / 4, view->y + 40, view->width / 2, view->height - 60,
                              0xFF0000);
    };
    // The keyboard is given with a click, which starts the test its page offers.
    WaitUntil([] { return false; }, 1000);
    view = View();
    ClickAt(display, view->x + 20, view->y + view->height - 20);
    WaitUntil([&] { return red() > 0; }, 1000);  // "FS", or the time of a counter it answered
    ASSERT_TRUE(WaitUntil([&] { return red() == 0; }, 3000));
    constexpr int kResponses = 3;
    for (int n = 1; n <= kResponses; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return red() > 100; }, 8000)) << "counter " << n << ScreenSavedTo("windows-pvt-counter.png");
        WaitUntil([] { return false; }, 150);
        PressKeysym(XK_space);
        WaitUntil([] { return false; }, 300);  // a false start: the view blank a while before the next counter
        PressKeysym(XK_space);
        ASSERT_TRUE(WaitUntil([&] { return red() == 0; }, 3000))
            << "the time shown, \"FS\", then nothing" << ScreenSavedTo("pvt-after-response.png");
    }
    PressKeysym(XK_Escape);
    WaitUntil([] { return false; }, 500);
    EXPECT_TRUE(Close());
    std::ifstream csv(dir / "answers.csv");
    std::vector<history::StoredAnswer> rows;
    ASSERT_TRUE(history::ReadCsv(csv, &rows));
    int answered = 0;
    for (const history::StoredAnswer& row : rows) {
        EXPECT_EQ(row.answer.mode, 'p');
        EXPECT_EQ(row.answer.test, "PVT-B");
        if (row.answer.colour == "red" && row.answer.rawMs >= 150)
            ++answered;
    }
    EXPECT_GE(answered, kResponses) << "each counter answered 150 ms after it was seen:\n" << Read(dir / "answers.csv");
}

// What a Windows screen reader finds, read from outside by another program under
// the same Wine (KBR_WINDOWS_READER, which make test gives): the view's client object
// is described by the page's text and named by what each paint changed, the
// verdict after an answer among them.
TEST_F(WindowsProgramTest, ScreenReadersAreToldThePageAndEachVerdict)
{
    const char* reader = ::getenv("KBR_WINDOWS_READER");
    if (!reader || !*reader)
        GTEST_SKIP() << "no reader given (KBR_WINDOWS_READER; make test gives it)";
    StartExe();
    std::optional<ProgramWindow> view;
    ASSERT_TRUE(WaitForPage(view, 90000)) << "the window" << Read(dir / "wine.log");
    const auto readFor = [&](const char* seconds, const fs::path& out) {
        return Spawn(dir, display, {"/usr/bin/wine", reader, seconds, nullptr},
                     {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all"}, Limits{false, out.string()});
    };
    const pid_t first = readFor("1", dir / "page.txt");
    EXPECT_TRUE(EndedCleanly(Reap(first, 30000))) << Read(dir / "page.txt");
    const std::string page = Read(dir / "page.txt");
    EXPECT_NE(page.find("description: KBR_DORIN belongs to"), std::string::npos) << page;
    EXPECT_NE(page.find("Choose mode using toolbar buttons or keys A, B, C."), std::string::npos) << page;

    // Read on while mode A starts and one square is answered.
    const pid_t second = readFor("12", dir / "answer.txt");
    WaitUntil([] { return false; }, 1500);  // the reader is reading
    ASSERT_TRUE(ChooseModeA(*view)) << "mode A's first square";
    Answer(*view, 1);
    EXPECT_TRUE(EndedCleanly(Reap(second, 40000))) << Read(dir / "answer.txt");
    const std::string told = Read(dir / "answer.txt");
    EXPECT_TRUE(std::regex_search(told, std::regex("name: [^\\n]*STARTED\\.\\.\\."))) << told;
    EXPECT_TRUE(std::regex_search(told, std::regex("name: [^\\n]*[0-9]+ ms REACTION\\.")))
        << "the verdict and time as the name, which a reader speaks:\n" << told;
    EXPECT_TRUE(Close());
}

// At 144 dpi (150 percent) every part of the window scales alike: the page with its
// square, the toolbar's pictures and the bars above the page, against the same
// window at 96 dpi.
TEST_F(WindowsProgramTest, At144DpiEveryPartScalesAlike)
{
    struct Seen {
        int viewWidth = 0, bars = 0, square = 0, historyWidth = 0;
    };
    const auto look = [&](const char* what) {
        Seen seen;
        StartExe();
        std::optional<ProgramWindow> view;
        EXPECT_TRUE(WaitForPage(view, 90000)) << what << Read(dir / "wine.log") << ScreenSavedTo("windows-dpi.png");
        const auto w = FindWindowTitled(display, kTitle);
        if (!view || !w)
            return seen;
        seen.viewWidth = view->width;
        seen.bars = view->y - w->y;  // the menu and the toolbar
        EXPECT_TRUE(ChooseModeA(*view)) << what << ": mode A's square" << ScreenSavedTo("windows-dpi-square.png");
        // The square alone, at the page's top left: the page's texts in black bold
        // lie right of it ("Mode A: finding reaction.") and below it ("STARTED...").
        seen.square = PixelsOfColour(display, view->x, view->y, view->width * 35 / 100, view->height / 2, 0x000000);
        // The History window: its chart 640 pixels of 96 dpi wide.
        PressKeysymWith(XK_Alt_L, XK_m);
        WaitUntil([] { return false; }, 500);
        PressKeysym(XK_h);
        std::optional<ProgramWindow> history;
        EXPECT_TRUE(WaitUntil([&] { return (history = FindWindowTitled(display, "History")).has_value(); }, 15000))
            << what << ": the History window" << ScreenSavedTo("windows-dpi-history.png");
        if (history) {
            WaitUntil([] { return false; }, 500);
            seen.historyWidth = FindWindowTitled(display, "History")->width;
            PressKeysym(XK_Escape);
            WaitUntil([&] { return !FindWindowTitled(display, "History"); }, 10000);
        }
        EXPECT_TRUE(Close()) << what;
        return seen;
    };
    const Seen at96 = look("at 96 dpi");
    const std::string setDpi = "WINEPREFIX=" + prefix.string() +
                               " WINEDEBUG=-all wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD"
                               " /d 144 /f >/dev/null 2>&1 && WINEPREFIX=" + prefix.string() + " wineserver -w";
    ASSERT_EQ(std::system(setDpi.c_str()), 0);
    const Seen at144 = look("at 144 dpi");
    std::printf("view %d -> %d px wide, menu and toolbar %d -> %d px high, square %d -> %d black pixels, History "
                "window %d -> %d px wide\n",
                at96.viewWidth, at144.viewWidth, at96.bars, at144.bars, at96.square, at144.square, at96.historyWidth,
                at144.historyWidth);
    ASSERT_GT(at96.viewWidth, 0);
    ASSERT_GT(at96.bars, 0);
    EXPECT_NEAR(static_cast<double>(at144.viewWidth) / at96.viewWidth, 1.5, 0.05) << "the page";
    EXPECT_NEAR(static_cast<double>(at144.bars) / at96.bars, 1.5, 0.2) << "the menu and the toolbar";
    EXPECT_NEAR(static_cast<double>(at144.square) / std::max(1, at96.square), 2.25, 0.3) << "the square's area";
    EXPECT_NEAR(static_cast<double>(at144.historyWidth) / std::max(1, at96.historyWidth), 1.5, 0.05)
        << "the History window";
}

// A save that fails when the window is closed (the records file made read-only
// while the program ran) is told in the window, for its pause, before the window
// goes.
TEST_F(WindowsProgramTest, ASaveThatFailsIsToldBeforeTheWindowGoes)
{
    const fs::path records = dir / "kbr_dorin.ini";
    const std::string good = GoodFile(250.5);
    {
        std::ofstream(records, std::ios::binary) << good;
    }
    StartExe();
    std::optional<ProgramWindow> view;
    ASSERT_TRUE(WaitForPage(view, 90000)) << "the page" << Read(dir / "wine.log");
    fs::permissions(records, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto w = FindWindowTitled(display, kTitle);
    ASSERT_TRUE(w);
    SendCloseRequest(*w);
    EXPECT_TRUE(WaitUntil([&] {
        const auto now = FindWindowTitled(display, kTitle);
        return now && WhatTheViewShows(*now) == ViewShows::Message;
    }, 10000)) << "the notice of the failed save" << ScreenSavedTo("windows-save-failed.png");
    EXPECT_TRUE(EndedCleanly(Reap(program, 30000))) << "ended after the notice";
    program = 0;
    fs::permissions(records, fs::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(Read(records), good) << "the records file as it was";
}

// A folder whose entries cannot change, whoever asks (root too, as Wine runs on the
// test machines, where a folder's mode would not stop it); the mark is taken off
// again when the guard goes, so the folder can be removed.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const fs::path& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY))
    {
        int flags = 0;
        if (m_fd < 0 || ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0) {
            m_error = std::strerror(errno);
            return;
        }
        flags |= FS_IMMUTABLE_FL;
        if (::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) != 0)
            m_error = std::strerror(errno);
        else
            m_made = true;
    }
    ~ImmutableFolder()
    {
        int flags = 0;
        if (m_made && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool Made() const { return m_made; }
    const std::string& Error() const { return m_error; }

private:
    int m_fd;
    bool m_made = false;
    std::string m_error;
};

// Records in a folder nothing can be written to: the start-up says so, as on Linux
// (whether they can be replaced is asked of the folder, not only of the file's
// mark), and closing the window then tells of no failed save (it blamed a full
// disk). The records stay as they were.
TEST_F(WindowsProgramTest, ARecordsFolderThatCannotBeWrittenIsSaidAtTheStart)
{
    const char* reader = ::getenv("KBR_WINDOWS_READER");
    if (!reader || !*reader)
        GTEST_SKIP() << "no reader given (KBR_WINDOWS_READER; make test gives it)";
    const fs::path folder = dir / "records";
    fs::create_directories(folder);
    const std::string good = GoodFile(250.5);
    for (const char* name : {"kbr_dorin.ini", "kbr_dorin.bak"})
        std::ofstream(folder / name, std::ios::binary) << good;
    const ImmutableFolder readOnly(folder);
    if (!readOnly.Made())
        GTEST_SKIP() << "this file system cannot make a folder unwritable for root: " << readOnly.Error();
    program = Spawn(folder, display, {"/usr/bin/wine", exe.c_str(), nullptr},
                    {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all",
                     "KBR_DORIN_ANSWERS_CSV=" + (dir / "answers.csv").string()},
                    Limits{false, (dir / "wine.log").string()});
    ASSERT_TRUE(WaitUntil([&] {
        const auto w = FindWindowTitled(display, kTitle);
        return w && WhatTheViewShows(*w) == ViewShows::Message;
    }, 90000)) << "the notice" << Read(dir / "wine.log") << ScreenSavedTo("windows-read-only.png");
    const pid_t read = Spawn(dir, display, {"/usr/bin/wine", reader, "1", nullptr},
                             {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all"},
                             Limits{false, (dir / "notice.txt").string()});
    EXPECT_TRUE(EndedCleanly(Reap(read, 30000)));
    const std::string notice = Read(dir / "notice.txt");
    EXPECT_NE(notice.find("Records cannot be saved here: 'kbr_dorin.ini' or its folder is read-only."),
              std::string::npos) << notice;
    EXPECT_EQ(notice.find("disk full"), std::string::npos) << notice;

    std::optional<ProgramWindow> view;
    ASSERT_TRUE(WaitForPage(view, 30000)) << "the page after the notice";
    const auto w = FindWindowTitled(display, kTitle);
    ASSERT_TRUE(w);
    SendCloseRequest(*w);
    // A notice at the close would stand for seconds: looked for until the window goes.
    bool toldAtClose = false;
    EXPECT_TRUE(WaitUntil([&] {
        const auto now = FindWindowTitled(display, kTitle);
        toldAtClose = toldAtClose || (now && WhatTheViewShows(*now) == ViewShows::Message);
        return !now;
    }, 30000)) << "the window goes";
    EXPECT_FALSE(toldAtClose) << "a failed save told at the close" << ScreenSavedTo("windows-read-only-close.png");
    EXPECT_TRUE(EndedCleanly(Reap(program, 30000)));
    program = 0;
    EXPECT_EQ(Read(folder / "kbr_dorin.ini"), good);
    EXPECT_EQ(Read(folder / "kbr_dorin.bak"), good);
}

// A records message stands in the window for its pause, then the page follows: the
// pause is taken after the paint, so the window shows the message meanwhile.
TEST_F(WindowsProgramTest, ARecordsMessageShowsForItsPauseThenThePage)
{
    {
        std::ofstream damaged(dir / "kbr_dorin.ini", std::ios::binary);
        damaged << std::string(295, 'Z');
    }
    StartExe();
    ASSERT_TRUE(WaitUntil([&] {
        const auto w = FindWindowTitled(display, kTitle);
        return w && WhatTheViewShows(*w) == ViewShows::Message;
    }, 90000)) << "the message" << Read(dir / "wine.log") << ScreenSavedTo("windows-message.png");
    const auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] {
        const auto w = FindWindowTitled(display, kTitle);
        return w && WhatTheViewShows(*w) == ViewShows::Page;
    }, 15000)) << "the page after the message";
    const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
    EXPECT_GT(pause.count(), 6000) << "the message's pause of 7 s";
    EXPECT_TRUE(Close());
    EXPECT_EQ(Read(dir / "kbr_dorin.ini").size(), 295u) << "a good file written in its place";
}
