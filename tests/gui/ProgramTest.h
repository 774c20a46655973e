// The real program in a process of its own, driven through the X server as a person
// and a desktop drive it: the fixture and helpers of the program tests.
#pragma once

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
#include <string_view>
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

namespace fs = std::filesystem;


inline std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs)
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
// A series of mode A (ten answers of ms each) kept in the history at database as a
// run of the machine's own user, no participant's.
inline ::testing::AssertionResult KeepOwnSeries(const fs::path& database, int ms)
{
    history::Problem problem;
    auto log = history::SqliteHistory::OpenForWriting(database.string(), &problem);
    if (!log)
        return ::testing::AssertionFailure() << "cannot write " << database << ": " << static_cast<int>(problem);
    log->BeginSession({0, "X11", ""});
    history::Series series;
    series.mode = Mode::A;
    series.utcMillis = 1'796'911'402'123;
    series.times.assign(10, ms);
    history::Summarize(series);
    for (int i = 0; i < 10; ++i) {
        history::Answer a;
        a.utcMillis = series.utcMillis - (9 - i) * 3000;
        a.mode = Mode::A;
        a.colour = "black";
        a.shownMs = a.rawMs = ms;
        a.rawUs = ms * 1000LL;
        if (log->Add(a, i == 9 ? &series : nullptr) != history::Problem::None)
            return ::testing::AssertionFailure() << "cannot keep an answer in " << database;
    }
    return ::testing::AssertionSuccess();
}

inline std::optional<records::Contents> RecordsIn(const fs::path& file)
{
    std::string plain = Read(file);
    for (std::size_t i = 0; i < plain.size() && i < records::kFileSize; ++i)
        plain[i] = static_cast<char>(((plain[i] & 0x7F) - records::kFileKey[i % records::kFileKey.size()]) & 0xFF);
    return records::ReadGoodFile(plain);
}

// A good coded records file with this mode A record.
inline std::string GoodFile(double recordA)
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
inline pid_t Spawn(const fs::path& dir, const std::string& display, const std::vector<const char*>& argv,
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
inline std::optional<int> Reap(pid_t pid, int timeoutMs)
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
inline std::string FreeDisplay(int from)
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

inline bool EndedCleanly(const std::optional<int>& status)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

const char* const kTitle = "kbr_dorin - test and train your reaction";

// The program under test: this build's, or another build of it (KBR_TEST_PROGRAM,
// such as one built with AddressSanitizer).
inline const char* Program()
{
    const char* other = ::getenv("KBR_TEST_PROGRAM");
    return other && *other ? other : KBR_PROGRAM;
}

// Another build is under test (its timing is not what the tests of timing hold to).
inline bool OtherBuild()
{
    return std::string_view(Program()) != KBR_PROGRAM;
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

inline int SignalNamed(const std::string& name)
{
    return name == "SIGTERM" ? SIGTERM : name == "SIGINT" ? SIGINT : SIGHUP;
}


// A picture of the whole screen, for a failure's message.
inline std::string ScreenSavedTo(const std::string& file)
{
    const std::string command = "import -window root '" + file + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? "; the screen is in " + (fs::current_path() / file).string() : "";
}
