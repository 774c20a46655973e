// The History window on the real window: opened from the toolbar on
// a history of known series, it draws each series average where its value says,
// switches modes on a click and closes on Esc.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include "GuiHarness.h"
#include "ProgramWindow.h"
#include "history/sqlite/SqliteHistory.h"
#include "app/wx/HistoryDlg.h"

namespace {

history::CHistoryDlg* OpenHistoryWindow()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<history::CHistoryDlg*>(w); dlg && dlg->IsShown())
            return dlg;
    return nullptr;
}

void AddSeries(history::Log& log, Mode mode, std::int64_t utcMillis, int time)
{
    history::Series series;
    series.utcMillis = utcMillis;
    series.mode = mode;
    series.times.assign(10, time);
    history::Summarize(series);
    for (int i = 0; i < 10; ++i) {
        history::Answer answer;
        answer.utcMillis = utcMillis - (9 - i) * 3000;
        answer.mode = mode;
        answer.colour = "black";
        answer.shownMs = answer.rawMs = time;
        answer.rawUs = time * 1000LL;
        answer.displayTime = "x11-property";
        answer.stampSource = "event";
        log.Add(answer, i == 9 ? &series : nullptr);
    }
}

class HistoryWindowTest : public GuiTest {
protected:
    void BeforeOpen() override
    {
        history::Problem problem;
        auto log = history::SqliteHistory::OpenForWriting(history::kDatabaseName, &problem);
        ASSERT_TRUE(log);
        const std::int64_t day = 24LL * 3600 * 1000, start = 1'790'000'000'000;
        // Played under a compositor that says nothing of its copy to the screen.
        log->BeginSession({0, "X11", "picom"});
        AddSeries(*log, Mode::A, start, 300);
        AddSeries(*log, Mode::A, start + 2 * day, 250);
        AddSeries(*log, Mode::A, start + 3 * day, 280);
        AddSeries(*log, Mode::B, start + day, 400);
    }
};

}  // namespace

TEST_F(HistoryWindowTest, DrawsTheSeriesOfTheHistoryAndSwitchesModes)
{
    Doc().m_dTotalRecord = {260.0, 0.0, 0.0};  // as loaded at start-up
    std::vector<wxPoint2DDouble> modeA, pointsB;
    bool chartFocused = false, backToA = false;
    std::vector<int> picked;
    std::string described;
    double recordY = -1;
    std::vector<wxColour> dots;
    wxColour lineColour;
    bool closed = false;
    int measureRows = 0, lastRowBelowEdge = 9999;
    bool overlaid = false, ctrlTab = false, ctrlShiftTab = false;

    // The window is modal: what the user does in it runs from a timer inside its loop.
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        history::CHistoryDlg* dlg = OpenHistoryWindow();
        if (!dlg)
            return;
        poll.Stop();
        history::HistoryChart& chart = dlg->Chart();
        WaitFor([&] { return chart.AveragePoints().size() == 3; }, 5000);
        WaitFor([] { return false; }, 300);  // on the screen
        modeA = chart.AveragePoints();
        recordY = chart.RecordY();
        lineColour = chart.LineColour();
        for (const auto& p : modeA)
            dots.push_back(PixelAt(chart, static_cast<int>(std::lround(p.m_x)), static_cast<int>(std::lround(p.m_y))));

        // Mode B, by a click on its button.
        wxWindow* modeB = dlg->FindWindow(history::CHistoryDlg::kIdModeA + 1);
        sim.MouseMove(modeB->GetScreenRect().GetPosition() + modeB->GetSize() / 2);
        Pump();
        sim.MouseClick();
        WaitFor([&] { return chart.AveragePoints().size() == 1; }, 5000);
        pointsB = chart.AveragePoints();
        if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
            wxExecute(wxString::Format("import -window root %s/history.png", shot), wxEXEC_SYNC | wxEXEC_NODISABLE);

        // Its measures, the longest list of the three modes, whole at the window's
        // first size; a list that cannot show them all would keep its scrollbar.
        auto* pages = dynamic_cast<wxBookCtrlBase*>(dlg->FindWindow(history::CHistoryDlg::kIdPages));
        auto* measuresList = dynamic_cast<wxListCtrl*>(dlg->FindWindow(history::CHistoryDlg::kIdMeasures));
        pages->SetSelection(1);
        WaitFor([&] { return measuresList->GetItemCount() > 0; }, 3000);
        WaitFor([] { return false; }, 200);
        measureRows = measuresList->GetItemCount();
        wxRect last;
        if (measureRows > 0 && measuresList->GetItemRect(measureRows - 1, last))
            lastRowBelowEdge = last.GetBottom() - measuresList->GetClientSize().y;
        for (wxWindow* w : measuresList->GetChildren())
            if (GtkWidget* widget = w->GetHandle(); widget && GTK_IS_SCROLLED_WINDOW(widget))
                overlaid = overlaid || gtk_scrolled_window_get_overlay_scrolling(GTK_SCROLLED_WINDOW(widget));
        if (GtkWidget* widget = measuresList->GetHandle(); widget && GTK_IS_SCROLLED_WINDOW(widget))
            overlaid = overlaid || gtk_scrolled_window_get_overlay_scrolling(GTK_SCROLLED_WINDOW(widget));
        pages->SetSelection(0);
        WaitFor([] { return false; }, 200);
        // Ctrl+Tab and Ctrl+Shift+Tab switch the pages wherever the keyboard is.
        Type(WXK_TAB, wxMOD_CONTROL);
        ctrlTab = WaitFor([&] { return pages->GetSelection() == 1; }, 3000);
        Type(WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT);
        ctrlShiftTab = WaitFor([&] { return pages->GetSelection() == 0; }, 3000);

        // Alt+A back to mode A; a click into the chart picks the series nearest to
        // it and gives the chart the keys, which step through the series.
        Type('a', wxMOD_ALT);
        backToA = WaitFor([&] { return chart.AveragePoints().size() == 3; }, 5000);
        const wxPoint first = chart.ClientToScreen(wxPoint(static_cast<int>(chart.AveragePoints()[0].m_x) + 2,
                                                            static_cast<int>(chart.AveragePoints()[0].m_y)));
        sim.MouseMove(first);
        Pump();
        sim.MouseClick();
        chartFocused = WaitFor([&] { return chart.Selected() == 0; }, 5000);
        const std::pair<int, int> steps[] = {{WXK_END, 2}, {WXK_LEFT, 1}, {WXK_HOME, 0}, {WXK_LEFT, 0}};
        for (const auto& [key, expected] : steps) {
            Type(key);
            WaitFor([&] { return chart.Selected() == expected; }, 3000);
            WaitFor([] { return false; }, 100);
            picked.push_back(chart.Selected());
        }
        Type(WXK_RIGHT);
        WaitFor([&] { return chart.Selected() == 1; }, 2000);
        described = chart.Description();

        Type(WXK_ESCAPE);
        closed = WaitFor([] { return OpenHistoryWindow() == nullptr; }, 5000);
    });
    poll.Start(50);

    EXPECT_TRUE(MenuEnabled(cmd::kMenuHistory));
    EXPECT_TRUE(ToolEnabled(cmd::kToolHistory));
    ClickTool(cmd::kToolHistory);
    ASSERT_TRUE(WaitFor([&] { return closed || !pointsB.empty(); }, 20000)) << "the History window did not open";
    WaitFor([&] { return closed; }, 6000);
    poll.Stop();

    ASSERT_EQ(modeA.size(), 3u);
    // Older to the left; a lower average stands lower... on the screen, higher y.
    EXPECT_LT(modeA[0].m_x, modeA[1].m_x);
    EXPECT_LT(modeA[1].m_x, modeA[2].m_x);
    EXPECT_GT(modeA[1].m_y, modeA[2].m_y) << "250 below 280";
    EXPECT_GT(modeA[2].m_y, modeA[0].m_y) << "280 below 300";
    // Spaced by time: the second series came two days after the first, the third one after it.
    EXPECT_NEAR((modeA[1].m_x - modeA[0].m_x) / (modeA[2].m_x - modeA[1].m_x), 2.0, 0.05);
    // The record of 260 lies between 250 and 280, in proportion.
    EXPECT_NEAR((recordY - modeA[2].m_y) / (modeA[1].m_y - modeA[2].m_y), 20.0 / 30.0, 0.02);
    for (const wxColour& dot : dots)
        EXPECT_EQ(dot, lineColour) << "a dot of the chart on the screen";
    EXPECT_EQ(pointsB.size(), 1u) << "mode B's one series";
    EXPECT_EQ(measureRows, 19) << "mode B's measures";
    EXPECT_LE(lastRowBelowEdge, 0) << "its last measure cut by the list's edge";
    EXPECT_FALSE(overlaid) << "a scrollbar shown only under the pointer";
    EXPECT_TRUE(ctrlTab) << "Ctrl+Tab to the Measures page";
    EXPECT_TRUE(ctrlShiftTab) << "Ctrl+Shift+Tab back to the charts";
    EXPECT_TRUE(backToA) << "Alt+A";
    EXPECT_TRUE(chartFocused) << "the click picked the first series";
    EXPECT_EQ(picked, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_NE(described.find("250.0 ms"), std::string::npos) << described;
    EXPECT_NE(described.find("on X11 with picom: the square timed by the X server's stamp of its drawing"),
              std::string::npos)
        << described;
    EXPECT_NE(described.find("30 of 30 times rest on a guess"), std::string::npos) << described;
    EXPECT_TRUE(closed) << "Esc closes the window";
}

// Under a window manager, which gives the window the keyboard as a desktop does: Tab
// reaches the chart, which then takes the keys.
class HistoryWindowUnderAManagerTest : public HistoryWindowTest {
protected:
    // Started once the main window is up: the manager takes it over as it is.
    void StartManager()
    {
        char* argv[] = {const_cast<char*>("/usr/bin/openbox"), const_cast<char*>("--sm-disable"), nullptr};
        ASSERT_EQ(::posix_spawn(&manager, argv[0], nullptr, nullptr, argv, environ), 0);
        const std::string display = std::getenv("DISPLAY");
        ASSERT_TRUE(WaitFor([&] { return WindowManagerRuns(display); }, 10000)) << "openbox did not start";
    }
    void TearDown() override
    {
        HistoryWindowTest::TearDown();
        if (manager > 0) {
            ::kill(manager, SIGTERM);
            ::waitpid(manager, nullptr, 0);
        }
    }
    pid_t manager = 0;
};

TEST_F(HistoryWindowUnderAManagerTest, TabReachesTheChartWhichTakesTheKeys)
{
    int tabs = 0, frameBefore = -1, frameAfter = -1;
    bool reached = false, active = false;
    int picked = -1;
    bool closed = false;
    StartManager();
    // The manager puts a frame around the window: the toolbar is where it is then.
    WaitFor([] { return false; }, 1500);
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        history::CHistoryDlg* dlg = OpenHistoryWindow();
        if (!dlg)
            return;
        poll.Stop();
        history::HistoryChart& chart = dlg->Chart();
        WaitFor([&] { return chart.AveragePoints().size() == 3; }, 5000);
        active = WaitFor([&] { return dlg->IsActive() && wxWindow::FindFocus() != nullptr; }, 5000);
        // The focus shows as a dotted frame one pixel inside the chart's edge.
        const auto frameDots = [&] {
            int dots = 0;
            for (int x = 10; x < chart.GetClientSize().x - 10; ++x)
                dots += PixelAt(chart, x, 1) != PixelAt(chart, x, 4);
            return dots;
        };
        WaitFor([] { return false; }, 300);
        frameBefore = frameDots();
        while (tabs < 8 && !(reached = wxWindow::FindFocus() == &chart)) {
            Type(WXK_TAB);
            ++tabs;
            WaitFor([&] { return wxWindow::FindFocus() == &chart; }, 500);
        }
        if (reached) {
            WaitFor([] { return false; }, 300);
            frameAfter = frameDots();
            Type(WXK_END);
            WaitFor([&] { return chart.Selected() == 2; }, 3000);
            picked = chart.Selected();
        }
        Type(WXK_ESCAPE);
        closed = WaitFor([] { return OpenHistoryWindow() == nullptr; }, 5000);
    });
    poll.Start(50);
    ClickTool(cmd::kToolHistory);
    ASSERT_TRUE(WaitFor([&] { return closed; }, 30000))
        << "the History window did not open and close; tabs " << tabs << (active ? ", active" : "");
    EXPECT_TRUE(active) << "the window has the keyboard";
    EXPECT_TRUE(reached) << "Tab did not reach the chart in " << tabs << " presses";
    EXPECT_EQ(picked, 2) << "End picks the last series";
    EXPECT_EQ(frameBefore, 0) << "no focus frame while another control has the focus";
    EXPECT_GT(frameAfter, 100) << "the focus frame, drawn once Tab reached the chart";
    std::printf("Tab reached the chart in %d presses; its focus frame: %d dots\n", tabs, frameAfter);
}

// The pages by the keys, a series excluded from the Sessions page by the pointer: it
// leaves the chart and the measures, and is kept with its mark; counted again, it
// comes back.
TEST_F(HistoryWindowUnderAManagerTest, ASeriesExcludedOnTheSessionsPageLeavesTheChartAndTheMeasures)
{
    int answersListed = -1;
    std::string seriesBefore, seriesExcluded, seriesAgain;  // what the chart says of them
    std::string reactionsExcluded, comparison, excludedMark, buttonAfter;
    bool periodByItsKey = false;
    long page = -1;
    bool closed = false;
    StartManager();
    WaitFor([] { return false; }, 1500);
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        history::CHistoryDlg* dlg = OpenHistoryWindow();
        if (!dlg)
            return;
        poll.Stop();
        history::HistoryChart& chart = dlg->Chart();
        WaitFor([&] { return chart.AveragePoints().size() == 3; }, 5000);
        WaitFor([&] { return dlg->IsActive() && wxWindow::FindFocus() != nullptr; }, 5000);
        // The chart's own words: "Series: 3, from ..."; it is not drawn while another
        // page is shown.
        auto seriesSaid = [&] { return chart.Description().substr(0, chart.Description().find(',')); };
        seriesBefore = seriesSaid();
        auto* pages = dynamic_cast<wxBookCtrlBase*>(dlg->FindWindow(history::CHistoryDlg::kIdPages));
        auto* answers = dynamic_cast<wxListCtrl*>(dlg->FindWindow(history::CHistoryDlg::kIdAnswers));
        auto* measures = dynamic_cast<wxListCtrl*>(dlg->FindWindow(history::CHistoryDlg::kIdMeasures));
        wxWindow* excludeSeries = dlg->FindWindow(history::CHistoryDlg::kIdExcludeSeries);
        // Tab from the mode to the pages' tabs, then Right twice: the Sessions page.
        Type(WXK_TAB);
        Type(WXK_RIGHT);
        Type(WXK_RIGHT);
        WaitFor([&] { return pages->GetSelection() == 2; }, 3000);
        page = pages->GetSelection();
        if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
            wxExecute(wxString::Format("import -window root %s/history-sessions.png", shot), wxEXEC_SYNC | wxEXEC_NODISABLE);
        // The latest session is picked; its first answer, by a click: the first series.
        answersListed = answers->GetItemCount();
        wxRect row;
        answers->GetItemRect(0, row);
        sim.MouseMove(answers->ClientToScreen(row.GetPosition() + wxPoint(row.width / 4, row.height / 2)));
        Pump();
        sim.MouseClick();
        WaitFor([&] { return excludeSeries->IsEnabled(); }, 3000);
        sim.MouseMove(excludeSeries->GetScreenRect().GetPosition() + excludeSeries->GetSize() / 2);
        Pump();
        sim.MouseClick();
        WaitFor([&] { return seriesSaid() == "Mode A. Series: 2" && answers->GetItemText(0, 6) != ""; }, 3000);
        seriesExcluded = seriesSaid();
        excludedMark = answers->GetItemText(0, 6).utf8_string();
        buttonAfter = excludeSeries->GetLabel().utf8_string();
        // Ctrl+Page Up: the Measures page, all time.
        Type(WXK_PAGEUP, wxMOD_CONTROL);
        WaitFor([&] { return pages->GetSelection() == 1; }, 3000);
        auto* period = dynamic_cast<wxChoice*>(dlg->FindWindow(history::CHistoryDlg::kIdPeriod));
        // Alt+O, the period label's access key: the period's list, from the measures.
        measures->SetFocus();
        WaitFor([&] { return measures->HasFocus(); }, 3000);
        Type('O', wxMOD_ALT);
        periodByItsKey = WaitFor([&] { return period->HasFocus(); }, 3000);
        period->SetSelection(3);
        wxCommandEvent chosen(wxEVT_CHOICE, history::CHistoryDlg::kIdPeriod);
        chosen.SetInt(3);
        period->GetEventHandler()->ProcessEvent(chosen);
        Pump();
        reactionsExcluded = measures->GetItemText(0, 1).utf8_string();
        comparison = dlg->FindWindow(history::CHistoryDlg::kIdComparison)->GetLabel().utf8_string();
        if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
            wxExecute(wxString::Format("import -window root %s/history-measures.png", shot), wxEXEC_SYNC | wxEXEC_NODISABLE);
        // Back on the Sessions page by a click on its tab, the same series counted again.
        wxPoint tab(-1, -1);
        for (int y = 4; y < 60 && tab.x < 0; y += 4)
            for (int x = 4; x < pages->GetSize().x && tab.x < 0; x += 4)
                if (pages->HitTest(wxPoint(x, y)) == 2)
                    tab = wxPoint(x + 8, y + 4);
        sim.MouseMove(pages->ClientToScreen(tab));
        Pump();
        sim.MouseClick();
        WaitFor([&] { return pages->GetSelection() == 2 && excludeSeries->IsShownOnScreen(); }, 3000);
        WaitFor([] { return false; }, 300);  // on the screen
        sim.MouseMove(excludeSeries->GetScreenRect().GetPosition() + excludeSeries->GetSize() / 2);
        Pump();
        sim.MouseClick();
        WaitFor([&] { return seriesSaid() == "Mode A. Series: 3"; }, 3000);
        seriesAgain = seriesSaid();
        Type(WXK_ESCAPE);
        closed = WaitFor([] { return OpenHistoryWindow() == nullptr; }, 5000);
        if (!closed)
            dlg->EndModal(wxID_CANCEL);  // the keys went astray: the test goes on all the same
    });
    poll.Start(50);
    ClickTool(cmd::kToolHistory);
    ASSERT_TRUE(WaitFor([&] { return !seriesAgain.empty() && !OpenHistoryWindow(); }, 40000))
        << "the History window did not open and close";
    EXPECT_TRUE(closed) << "Esc closes it";
    EXPECT_EQ(page, 2) << "Tab, Right, Right: the Sessions page";
    EXPECT_EQ(answersListed, 30) << "the session's answers of mode A";
    EXPECT_EQ(seriesBefore, "Mode A. Series: 3");
    EXPECT_EQ(seriesExcluded, "Mode A. Series: 2") << "the excluded series left the chart";
    EXPECT_EQ(excludedMark, "series");
    EXPECT_EQ(buttonAfter, "Include se&ries");
    EXPECT_EQ(reactionsExcluded, "20") << "the measures of all time without the excluded ten";
    EXPECT_TRUE(periodByItsKey) << "Alt+O goes to the period";
    EXPECT_EQ(comparison.substr(0, comparison.find('\n')), "Nothing to compare with: no answers in the period before.");
    EXPECT_NE(comparison.find("The game shows each time 0 to 9 ms"), std::string::npos)
        << "what the figures are of, and the correction of the time shown: " << comparison;
    EXPECT_EQ(seriesAgain, "Mode A. Series: 3") << "counted again";
    int excluded = -1;
    {
        history::Problem problem;
        auto log = history::SqliteHistory::OpenForReading(history::kDatabaseName, &problem);
        ASSERT_TRUE(log);
        excluded = 0;
        log->ForEachAnswer([&](const history::StoredAnswer& a) { return excluded += a.excluded, true; });
    }
    EXPECT_EQ(excluded, 0) << "no mark left";
}

// A lab's history, with the user's own series: the window offers everyone or one
// participant; chosen by the keys, one participant's series alone are charted and
// their sessions alone listed.
class ParticipantHistoryWindowTest : public HistoryWindowUnderAManagerTest {
protected:
    void BeforeOpen() override
    {
        HistoryWindowTest::BeforeOpen();  // the user's own: three series of mode A, one of B
        history::Problem problem;
        auto log = history::SqliteHistory::OpenForWriting(history::kDatabaseName, &problem);
        ASSERT_TRUE(log);
        const std::int64_t day = 24LL * 3600 * 1000, start = 1'790'000'000'000 + 5 * day;
        log->BeginSession({0, "X11", "", "12", "1", "Battery", 1});
        AddSeries(*log, Mode::A, start, 240);
        AddSeries(*log, Mode::A, start + 3600'000, 245);
        log->BeginSession({0, "X11", "", "7", "1", "Battery", 2});
        AddSeries(*log, Mode::A, start + day, 260);
    }
};

TEST_F(ParticipantHistoryWindowTest, OneParticipantOrEveryoneIsShown)
{
    std::vector<std::string> choices;
    std::vector<std::size_t> points;  // the series charted as each is shown
    bool closed = false;
    int sessionsOf12 = -1;
    StartManager();
    WaitFor([] { return false; }, 1500);
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        history::CHistoryDlg* dlg = OpenHistoryWindow();
        if (!dlg)
            return;
        poll.Stop();
        history::HistoryChart& chart = dlg->Chart();
        WaitFor([&] { return chart.AveragePoints().size() == 6; }, 5000);
        WaitFor([&] { return dlg->IsActive() && wxWindow::FindFocus() != nullptr; }, 5000);
        points.push_back(chart.AveragePoints().size());
        auto* whom = dynamic_cast<wxChoice*>(dlg->FindWindow(history::CHistoryDlg::kIdParticipant));
        if (!whom) {
            dlg->EndModal(wxID_CANCEL);
            closed = true;
            return;
        }
        for (const wxString& choice : whom->GetStrings())
            choices.push_back(choice.utf8_string());
        // Tab from the mode to the choice of whom (the toolkit's own widget inside it
        // takes the keyboard); Down picks the next participant, Up the one before.
        Type(WXK_TAB);
        WaitFor([] { return false; }, 300);
        // 7, 12, back up to everyone, and down to 12 again.
        const std::pair<int, std::size_t> steps[] = {{WXK_DOWN, 1}, {WXK_DOWN, 2}, {WXK_UP, 1}, {WXK_UP, 6},
                                                     {WXK_DOWN, 1}, {WXK_DOWN, 2}};
        for (const auto& [key, shows] : steps) {
            Type(key);
            WaitFor([&, shows = shows] { return chart.AveragePoints().size() == shows; }, 3000);
            WaitFor([] { return false; }, 200);
            points.push_back(chart.AveragePoints().size());
        }
        if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
            wxExecute(wxString::Format("import -window root %s/history-participant.png", shot),
                      wxEXEC_SYNC | wxEXEC_NODISABLE);
        auto* pages = dynamic_cast<wxBookCtrlBase*>(dlg->FindWindow(history::CHistoryDlg::kIdPages));
        auto* sessions = dynamic_cast<wxListCtrl*>(dlg->FindWindow(history::CHistoryDlg::kIdSessions));
        Type(WXK_PAGEDOWN, wxMOD_CONTROL);
        Type(WXK_PAGEDOWN, wxMOD_CONTROL);
        WaitFor([&] { return pages->GetSelection() == 2 && sessions->GetItemCount() > 0; }, 3000);
        sessionsOf12 = sessions->GetItemCount();
        Type(WXK_ESCAPE);
        closed = WaitFor([] { return OpenHistoryWindow() == nullptr; }, 5000);
        if (!closed)
            dlg->EndModal(wxID_CANCEL);
    });
    poll.Start(50);
    ClickTool(cmd::kToolHistory);
    ASSERT_TRUE(WaitFor([&] { return !OpenHistoryWindow() && (closed || points.size() == 7); }, 40000))
        << "the History window did not open and close";
    EXPECT_EQ(choices, (std::vector<std::string>{"everyone", "7", "12"}));
    EXPECT_EQ(points, (std::vector<std::size_t>{6, 1, 2, 1, 6, 1, 2})) << "Tab, then everyone, 7, 12, 7, everyone, 7, 12";
    EXPECT_EQ(sessionsOf12, 1) << "12's one session of mode A";
}

// A history that cannot be read: the window says where the file is and what to do,
// in the program's language, and offers no modes to switch and nothing to export.
class DamagedHistoryWindowTest : public GuiTest {
protected:
    void BeforeOpen() override { std::ofstream(history::kDatabaseName) << std::string(8192, 'Z'); }
};

TEST_F(DamagedHistoryWindowTest, SaysWhereTheFileIsAndOffersNothingItCannotDo)
{
    bool seen = false, modesEnabled = true, exportEnabled = true;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        history::CHistoryDlg* dlg = OpenHistoryWindow();
        if (!dlg)
            return;
        poll.Stop();
        WaitFor([] { return false; }, 300);
        modesEnabled = false;
        for (int m = 0; m < 3; ++m)
            modesEnabled |= dlg->FindWindow(history::CHistoryDlg::kIdModeA + m)->IsEnabled();
        exportEnabled = dlg->FindWindow(history::CHistoryDlg::kIdExport)->IsEnabled();
        seen = !dlg->Readable();
        if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
            wxExecute(wxString::Format("import -window root %s/damaged-history.png", shot), wxEXEC_SYNC | wxEXEC_NODISABLE);
        dlg->EndModal(wxID_CANCEL);
    });
    poll.Start(50);
    ClickTool(cmd::kToolHistory);
    ASSERT_TRUE(WaitFor([&] { return seen; }, 20000)) << "the History window did not open";
    WaitFor([] { return OpenHistoryWindow() == nullptr; }, 5000);
    EXPECT_FALSE(modesEnabled);
    EXPECT_FALSE(exportEnabled);
}

// The export's file dialog fits a screen of 1024 by 768, whatever size the toolkit
// remembers for it; choosing a file that is there already is asked about in the
// program's language, and a No leaves it as it was.
TEST_F(HistoryWindowTest, TheExportsFileDialogFitsTheScreenAndAsksInTheProgramsLanguage)
{
    Doc().m_chLanguage = 'L';
    std::ofstream("kbr_dorin-history.csv") << "mine\n";
    wxRect fileDialog;
    bool opened = false, closed = false;
    int chooserShown = 0;
    std::string asked;
    // The dialogs run loops of their own: looked at from a timer inside them.
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            GtkWidget* widget = GTK_WIDGET(w->data);
            if (!gtk_widget_get_mapped(widget))
                continue;
            if (GTK_IS_MESSAGE_DIALOG(widget) && asked.empty()) {
                gchar* text = nullptr;
                g_object_get(widget, "text", &text, nullptr);
                asked = text ? text : "";
                g_free(text);
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_NO);
                break;
            }
            if (!GTK_IS_FILE_CHOOSER_DIALOG(widget))
                continue;
            WaitFor([] { return false; }, 300);
            if (++chooserShown == 1) {
                GdkRectangle rect{};
                gdk_window_get_frame_extents(gtk_widget_get_window(widget), &rect);
                fileDialog = wxRect(rect.x, rect.y, rect.width, rect.height);
                opened = true;
                if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
                    wxExecute(wxString::Format("import -window root %s/export-dialog.png", shot), wxEXEC_SYNC | wxEXEC_NODISABLE);
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);  // the file that is there
            } else if (!asked.empty()) {
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
                closed = true;
            }
            break;
        }
        g_list_free(windows);
    });
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        history::CHistoryDlg* dlg = OpenHistoryWindow();
        if (!dlg)
            return;
        poll.Stop();
        WaitFor([] { return false; }, 300);
        wxWindow* exportButton = dlg->FindWindow(history::CHistoryDlg::kIdExport);
        sim.MouseMove(exportButton->GetScreenRect().GetPosition() + exportButton->GetSize() / 2);
        Pump();
        look.Start(100);
        sim.MouseClick();
        WaitFor([&] { return closed; }, 15000);
        look.Stop();
        dlg->EndModal(wxID_CANCEL);
    });
    poll.Start(50);
    ClickTool(cmd::kToolHistory);
    ASSERT_TRUE(WaitFor([&] { return opened; }, 20000)) << "the file dialog did not open";
    WaitFor([] { return OpenHistoryWindow() == nullptr; }, 20000);
    look.Stop();
    const wxRect screen(0, 0, 1024, 768);
    EXPECT_TRUE(screen.Contains(fileDialog)) << fileDialog.x << "," << fileDialog.y << " " << fileDialog.width << "x"
                                             << fileDialog.height;
    EXPECT_NE(asked.find("jau yra. Pakeisti jį?"), std::string::npos) << asked;
    EXPECT_TRUE(closed);
    std::ifstream kept("kbr_dorin-history.csv");
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "mine") << "not replaced";
}

// ---------------------------------------------------------------------------------
// The PVT's view: each whole test's median charted (one stopped before its time is
// not), and the Sessions page listing a test's trials with their verdicts.

namespace {

class PvtHistoryWindowTest : public GuiTest {
protected:
    void BeforeOpen() override
    {
        history::Problem problem;
        auto log = history::SqliteHistory::OpenForWriting(history::kDatabaseName, &problem);
        ASSERT_TRUE(log);
        log->BeginSession({0, "X11", ""});
        std::int64_t utc = 1'790'000'000'000;
        auto test = [&](std::vector<std::pair<history::Verdict, int>> trials, bool stopped) {
            history::Series series;
            series.mode = Mode::Pvt;
            series.test = "PVT-B";
            series.stopped = stopped;
            for (const auto& [verdict, ms] : trials) {
                history::Answer a;
                a.utcMillis = utc += 3000;
                a.mode = Mode::Pvt;
                a.test = "PVT-B";
                a.verdict = verdict;
                a.colour = verdict == history::Verdict::FalseStart ? "" : "red";
                a.shownMs = a.rawMs = ms;
                a.rawUs = ms < 0 ? -1 : ms * 1000LL;
                a.waitMs = 2000;
                a.displayTime = "x11-property";
                a.stampSource = "event";
                ASSERT_EQ(log->Add(a, nullptr), history::Problem::None);
                if (ms >= 0)
                    series.times.push_back(ms);
            }
            series.utcMillis = utc;
            history::Summarize(series);
            ASSERT_EQ(log->AddSeries(series), history::Problem::None);
        };
        using history::Verdict;
        test({{Verdict::Reaction, 270}, {Verdict::Reaction, 280}, {Verdict::Reaction, 290}}, false);
        test({{Verdict::Reaction, 250}}, true);
        test({{Verdict::Reaction, 300}, {Verdict::Lapse, 420}, {Verdict::FalseStart, -1}, {Verdict::Timeout, -1},
              {Verdict::Reaction, 310}},
             false);
    }
};

}  // namespace

TEST_F(PvtHistoryWindowTest, ChartsEachWholeTestAndListsItsTrials)
{
    bool pvtChosen = false;
    std::size_t points = 0;
    std::string described;
    std::vector<std::string> verdicts;
    std::map<std::string, std::string> measured;
    std::string sessionMark;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        history::CHistoryDlg* dlg = OpenHistoryWindow();
        if (!dlg)
            return;
        poll.Stop();
        history::HistoryChart& chart = dlg->Chart();
        WaitFor([&] { return chart.AveragePoints().size() == 2; }, 5000);
        points = chart.AveragePoints().size();
        described = chart.Description();
        pvtChosen = static_cast<wxRadioButton*>(dlg->FindWindow(history::CHistoryDlg::kIdModePvt))->GetValue();
        if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
            wxExecute(wxString::Format("import -window root %s/history-pvt.png", shot), wxEXEC_SYNC | wxEXEC_NODISABLE);
        auto* pages = dynamic_cast<wxBookCtrlBase*>(dlg->FindWindow(history::CHistoryDlg::kIdPages));
        auto* answers = dynamic_cast<wxListCtrl*>(dlg->FindWindow(history::CHistoryDlg::kIdAnswers));
        auto* measuresList = dynamic_cast<wxListCtrl*>(dlg->FindWindow(history::CHistoryDlg::kIdMeasures));
        pages->SetSelection(1);
        WaitFor([&] { return measuresList->GetItemCount() > 0; }, 3000);
        for (long i = 0; i < measuresList->GetItemCount(); ++i)
            measured[measuresList->GetItemText(i, 0).utf8_string()] = measuresList->GetItemText(i, 1).utf8_string();
        if (const char* shot = std::getenv("KBR_SCREENSHOT_DIR"))
            wxExecute(wxString::Format("import -window root %s/history-pvt-measures.png", shot),
                      wxEXEC_SYNC | wxEXEC_NODISABLE);
        auto* sessionsList = dynamic_cast<wxListCtrl*>(dlg->FindWindow(history::CHistoryDlg::kIdSessions));
        pages->SetSelection(2);
        WaitFor([&] { return sessionsList->GetItemCount() > 0; }, 3000);
        sessionMark = sessionsList->GetItemText(0, 6).utf8_string();
        WaitFor([&] { return answers->GetItemCount() > 0; }, 3000);
        for (long i = 0; i < answers->GetItemCount(); ++i)
            verdicts.push_back(answers->GetItemText(i, 2).utf8_string());
        dlg->EndModal(wxID_CANCEL);
    });
    poll.Start(50);
    Type('P');  // the PVT's page: the History window opens on the PVT
    ClickTool(cmd::kToolHistory);
    ASSERT_TRUE(WaitFor([&] { return !verdicts.empty() && !OpenHistoryWindow(); }, 20000))
        << "the History window did not open and close";
    EXPECT_TRUE(pvtChosen);
    EXPECT_EQ(points, 2u) << "the stopped test is not a whole one";
    EXPECT_EQ(described.rfind("PVT. Whole tests: 2,", 0), 0u) << described;
    EXPECT_NE(described.find("latest median 310.0 ms, best 280.0 ms"), std::string::npos) << described;
    EXPECT_EQ(verdicts, (std::vector<std::string>{"reaction", "reaction", "reaction", "reaction", "reaction", "lapse",
                                                  "false start", "timeout", "reaction"}))
        << "every trial of the session";
    // Its measures are its scores, of the two whole tests: the lapse of 420 ms and the
    // timeout are its lapses (355 ms and more).
    EXPECT_EQ(measured["PVT-B: tests, whole / stopped (left out)"], "2 / 1");
    EXPECT_EQ(measured["PVT-B: lapses (≥ 355 ms, timeouts included)"], "2");
    EXPECT_EQ(measured["PVT-B: median RT"], "295.0 ms") << "of 270 280 290 300 310 420";
    EXPECT_EQ(measured.count("Slow answers (≥ 500 ms)"), 0u);
    EXPECT_EQ(sessionMark, "1 stopped");
}
