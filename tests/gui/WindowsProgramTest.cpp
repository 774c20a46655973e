// The Windows build under Wine, driven through the same X server as the Linux one.
#include "LslInlet.h"
#include "ProgramTest.h"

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
    void StartExe(std::vector<const char*> arguments = {}, bool keepHistory = false,
                  const std::vector<std::string>& moreEnv = {})
    {
        std::vector<const char*> argv = {"/usr/bin/wine", exe.c_str()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all"};
        if (!keepHistory)
            env.push_back("KBR_DORIN_ANSWERS_CSV=" + (dir / "answers.csv").string());
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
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
        EXPECT_EQ(row.answer.mode, Mode::A);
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
        EXPECT_EQ(row.answer.mode, Mode::Pvt);
        EXPECT_EQ(row.answer.test, "PVT-B");
        if (row.answer.colour == "red" && row.answer.rawMs >= 150)
            ++answered;
    }
    EXPECT_GE(answered, kResponses) << "each counter answered 150 ms after it was seen:\n" << Read(dir / "answers.csv");
}

// A study's protocol under Wine: the instructions, a sleepiness rating and a short
// PVT-B, each step started by a key, kept with the participant's labels.
TEST_F(WindowsProgramTest, AProtocolIsPlayedStepByStepAndKeptWithItsLabels)
{
    std::ofstream(dir / "battery.toml") << "name = \"Brief\"\n\n[[step]]\ntype = \"instructions\"\n"
                                           "text.en = \"Welcome.\"\n\n[[step]]\ntype = \"rating\"\nscale = \"kss\"\n\n"
                                           "[[step]]\ntype = \"pvt-b\"\n";
    StartExe({"--protocol", "battery.toml", "--participant", "w8", "--session", "1"}, true,
             {"KBR_DORIN_TEST_PVT_MS=5000"});
    std::optional<ProgramWindow> view;
    // A first start makes the Wine prefix: a minute or more.
    ASSERT_TRUE(WaitUntil([&] { return (view = View()).has_value(); }, 150000)) << ScreenSavedTo("windows-study.png");
    auto red = [&] {
        return PixelsOfColour(display, view->x + view->width / 4, view->y + 40, view->width / 2, view->height - 60,
                              0xFF0000);
    };
    // The keyboard is given with a click, which goes on from the instructions.
    WaitUntil([] { return false; }, 1000);
    view = View();
    ClickAt(display, view->x + 20, view->y + view->height - 20);
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_6);
    PressKeysym(XK_Return);
    EXPECT_FALSE(WaitUntil([&] { return red() > 0; }, 4500)) << "a counter before the PVT's start";
    PressKeysym(XK_space);
    const auto start = std::chrono::steady_clock::now();
    int responses = 0;
    for (;;) {
        const bool timeLeft = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5000);
        if (!WaitUntil([&] { return red() > 100; }, timeLeft ? 500 : 1500)) {
            if (timeLeft)
                continue;
            break;
        }
        WaitUntil([] { return false; }, 150);
        PressKeysym(XK_space);
        ++responses;
        ASSERT_TRUE(WaitUntil([&] { return red() == 0; }, 3000)) << ScreenSavedTo("windows-study-pvt.png");
    }
    PressKeysym(XK_space);  // past the scores: the session is over
    WaitUntil([] { return false; }, 500);
    EXPECT_TRUE(Close());

    history::Problem problem;
    const auto log = history::SqliteHistory::OpenForReading((DataFolder() / history::kDatabaseName).string(), &problem);
    ASSERT_TRUE(log) << static_cast<int>(problem);
    std::vector<history::KeptSession> sessions;
    ASSERT_TRUE(log->ReadSessions(&sessions));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].session.participant + "/" + sessions[0].session.label + "/" + sessions[0].session.protocol,
              "w8/1/Brief");
    EXPECT_FALSE(sessions[0].endedEarly);
    std::vector<history::KeptRating> ratings;
    ASSERT_TRUE(log->ReadRatings(&ratings));
    ASSERT_EQ(ratings.size(), 1u);
    EXPECT_EQ(ratings[0].rating.value, 6);
    int kept = 0;
    ASSERT_TRUE(log->ForEachAnswer([&](const history::StoredAnswer& row) {
        EXPECT_EQ(row.answer.test, "PVT-B");
        EXPECT_EQ(row.session.participant, "w8");
        kept += row.answer.verdict != history::Verdict::FalseStart ? 1 : 0;
        return true;
    }));
    EXPECT_EQ(kept, responses);

    // The History window of this history with a series of the machine's own user
    // beside: everyone's mode A, then the participant's alone, chosen by the keys.
    ASSERT_TRUE(KeepOwnSeries(DataFolder() / history::kDatabaseName, 280));
    if (!::getenv("KBR_WINDOWS_PROBE"))
        return;
    StartExe({}, true);
    ASSERT_TRUE(WaitForPage(view, 60000)) << "started again" << ScreenSavedTo("windows-study-again.png");
    PressKeysymWith(XK_Alt_L, XK_m);
    WaitUntil([] { return false; }, 500);
    PressKeysym(XK_h);
    ASSERT_TRUE(WaitUntil([&] { return FindWindowTitled(display, "History").has_value(); }, 15000))
        << ScreenSavedTo("windows-study-history.png");
    PressKeysymWith(XK_Alt_L, XK_a);
    WaitUntil([] { return false; }, 500);
    const DialogSeen everyone = SeeDialog("History");
    EXPECT_NE(everyone.told.find(" text Mode A. Series: 1, from "), std::string::npos) << everyone.told;
    EXPECT_TRUE(everyone.cut.empty()) << everyone.told;
    // The choice of whom beside its label (Wine names a list by its line shown).
    ExpectNamedForScreenReaders("History", {{"Static 1123", "Participant:"}, {"ComboBox 1124", "everyone"}});
    PressKeysym(XK_Tab);  // from the modes to the choice of whom
    WaitUntil([] { return false; }, 300);
    PressKeysym(XK_Down);
    WaitUntil([] { return false; }, 500);
    const DialogSeen w8 = SeeDialog("History");
    EXPECT_NE(w8.told.find(" text Mode A. No series yet."), std::string::npos) << w8.told;
    ExpectNamedForScreenReaders("History", {{"ComboBox 1124", "w8"}});
    if (const char* folder = std::getenv("KBR_SCREENSHOT_DIR"))
        ScreenSavedTo(std::string(folder) + "/windows-history-participant.png");
    PressKeysym(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !FindWindowTitled(display, "History"); }, 10000)) << "closed with Esc";
    EXPECT_TRUE(Close());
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

// The Windows build's marker stream, under Wine, received by the Linux inlet: each
// press's stamp less its square's onset's is the time the history kept. Only inside
// scripts/lsl-sandbox.sh (make test runs it there, with the LSL tests).
TEST_F(WindowsProgramTest, LslMarkersReachTheLinuxInletStampedWithTheHistorysMoments)
{
    if (!lsltest::InTheSandbox())
        GTEST_SKIP() << "only inside scripts/lsl-sandbox.sh: an outlet must never reach a network";
    const fs::path received = dir / "inlet.txt";
    StartExe({"--lsl"}, true);
    const pid_t inlet = lsltest::StartMarkerInlet(dir, display, received);
    std::optional<ProgramWindow> view;
    ASSERT_TRUE(WaitForPage(view, 90000)) << "the window" << Read(dir / "wine.log") << ScreenSavedTo("windows-lsl.png");
    ASSERT_TRUE(WaitUntil([&] { return !lsltest::ReadInlet(received).sourceId.empty(); }, 60000)) << Read(received);
    ASSERT_TRUE(ChooseModeA(*view)) << "mode A's first square";
    constexpr int kAnswers = 3;
    Answer(*view, kAnswers);
    WaitUntil([] { return false; }, 1000);  // the last answer is kept after its result shows
    EXPECT_TRUE(Close());
    ASSERT_TRUE(Reap(inlet, 20000)) << "the inlet ends with the session's end" << Read(received);

    const lsltest::InletOutput out = lsltest::ReadInlet(received);
    EXPECT_EQ(out.clock, "same") << "the performance counter is LSL's clock in this build";
    ASSERT_EQ(lsltest::Events(out),
              lsltest::EventsOfAnswers({"session_start", "series_start"}, kAnswers, {"series_end", "session_end"}))
        << Read(received);
    std::vector<history::StoredAnswer> answers;
    history::Problem problem;
    const auto log = history::SqliteHistory::OpenForReading((DataFolder() / history::kDatabaseName).string(), &problem);
    ASSERT_TRUE(log) << "the history";
    log->ForEachAnswer([&](const history::StoredAnswer& row) {
        answers.push_back(row);
        return true;
    });
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kAnswers));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE("answer " + std::to_string(i + 1));
        const auto& onset = out.markers[2 + 2 * i];
        const auto& press = out.markers[3 + 2 * i];
        EXPECT_EQ(lsltest::Field(press, "rt_us"), std::to_string(answers[i].answer.rawUs));
        EXPECT_NEAR((press.stamp - onset.stamp) * 1e6, static_cast<double>(answers[i].answer.rawUs), 1.0);
    }
}
