#include "app/wx/vesk.h"

#include "pvt/Pvt.h"
#include "platform/wx/CompositorClock.h"
#include "platform/DesktopName.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <pthread.h>

#include "app/wx/CloseRequests.h"
#include "app/wx/DisplayLoss.h"
#include "app/wx/MainFrm.h"
#include "host/HistoryStart.h"
#include "host/StudyStart.h"

#include <wx/log.h>

#ifdef __WXGTK__
#include <gdk/gdk.h>
#include <glib-unix.h>
#endif

bool CVeskApp::Initialize(int& argc, wxChar** argv)
{
    bool opened = false;
    const DisplayWait display(2000);
    if (display.Answered()) {
        // The toolkit's own complaint would be shown in a message box, which
        // needs the display that is missing.
        wxLogNull quiet;
        opened = wxApp::Initialize(argc, argv);
    }
    if (!opened) {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland))
            std::fputs("kbr_dorin: no display: DISPLAY and WAYLAND_DISPLAY are not set; "
                       "the program needs a graphical desktop\n", stderr);
        else
            std::fprintf(stderr, "kbr_dorin: cannot open the display%s%s%s%s; "
                                 "the program needs a graphical desktop\n",
                         wayland && *wayland ? " WAYLAND_DISPLAY=" : "", wayland && *wayland ? wayland : "",
                         x11 && *x11 ? " DISPLAY=" : "", x11 && *x11 ? x11 : "");
    }
    return opened;
}

bool CVeskApp::OnInit()
{
    // The command line was checked before wx started (see Main.cpp). The toolkit
    // takes the user's locale; numbers are still written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    // Every ordinary end of the program saves the records the same way: the
    // window is closed and its view saves them as it goes.
#ifdef __WXGTK__
    // Handled in the main loop, where closing a window is safe.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(signal, [](gpointer) -> gboolean {
            CloseOnSignal(0);
            return G_SOURCE_CONTINUE;
        }, nullptr);
#endif
    HoldEndingSignals(false);  // held since main(); one that came meanwhile is handled now
    // The loss of the display (the end of the desktop session) ends the program
    // from inside the toolkit, without closing any window.
    CallOnDisplayLoss(&CVeskApp::SaveAtExit);
#ifdef __WXGTK__
    // The desktop finds the window's launcher and icon by its Wayland app id or its
    // X11 class: both are the desktop entry's name.
    // (wx sets the class from the display name of the program for each window.)
    g_set_prgname(kDesktopId);
    SetAppDisplayName(kDesktopId);
#endif

    CMainFrame* frame = CreateMainWindow();
    SetTopWindow(frame);  // the program ends with its main window, whatever else is open
    frame->Show();
    frame->ViewWindow().SetFocus();
    if (m_plan.language != 0)
        frame->ViewWindow().View().ChooseLanguage(m_plan.language);
    if (m_markersAtStart)
        frame->ViewWindow().View().Markers().Turn(true, false);
    frame->ViewWindow().View().SetPvtTestMs(host::TestPvtMs());
    if (pvt::Test test; pvt::TestOfMinutes(m_pvtMinutes, &test))
        frame->ViewWindow().CallAfter([frame, test] { frame->ViewWindow().View().OfferPvt(test); });
    if (m_plan.Given())
        frame->ViewWindow().CallAfter([this, frame] { frame->ViewWindow().View().BeginStudy(m_plan, m_session); });
    return true;
}

int CVeskApp::OnExit()
{
    m_frame = nullptr;
    return wxApp::OnExit();
}

CMainFrame* CVeskApp::CreateMainWindow()
{
    if (const auto clock = CompositorClock())
        m_clock.SetEventClock(*clock);
    m_doc = std::make_unique<CVeskDoc>(m_clock.Now().millis);
    m_doc->m_nNotices |= m_startNotices;
    // The history is kept beside the records; when it cannot be, the window says
    // why and the game goes on without it.
    m_history = host::OpenAnswers(*m_doc, DescribeDesktop(), nullptr, &m_plan, &m_session);
    m_frame = new CMainFrame(*m_doc, m_clock, m_sound, m_volume, m_history.get(), &m_outlets);
    WatchCloseRequests(*m_frame, [] { CloseOnSignal(0); });
    m_frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == m_frame)
            m_frame = nullptr;
        event.Skip();
    });
    return m_frame;
}

void CVeskApp::HoldEndingSignals(bool hold)
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signal);
    // A shell's background job, or nohup, hands the program some of them ignored.
    // The main loop takes them all the same, so the start does too: one that comes
    // before the loop runs is held for it, not dropped as ignored (a system may
    // drop an ignored signal even while it is held, and the program would not end).
    if (hold)
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, SIG_DFL);
    pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &ending, nullptr);
}

void CVeskApp::CloseOnSignal(int)
{
    if (auto* app = static_cast<CVeskApp*>(wxTheApp); app && app->m_frame) {
        app->m_frame->RequestClose();
        wxWakeUpIdle();  // the window is destroyed when the program is next idle
    }
}

void CVeskApp::SaveAtExit()
{
    if (auto* app = static_cast<CVeskApp*>(wxTheApp); app && app->m_frame)
        app->m_frame->ViewWindow().SaveRecordsOnce();
}
