// Entry point: the program's few options (--help, --version, the exports, --pvt);
// anything else is refused before a window or a display is needed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <filesystem>
#include <string>
#include <vector>
#include <system_error>

#include <wx/app.h>

#include "app/wx/vesk.h"
#include "history/exports/CommandLineExport.h"
#include "host/CommandLine.h"
#include "host/StudyStart.h"
#include "resources/Version.h"

namespace {

// Started from the desktop menu (its entry sets KBR_DORIN_DESKTOP), the program works
// in the user's data folder, so its records files do not litter the home folder.
// Started from a terminal it keeps the working directory it was given.
// False when the data folder cannot be used and the program stays where it was
// started (the window says so too: nobody reads a desktop program's stderr).
bool EnterDesktopDataFolder()
{
    const char* desktop = std::getenv("KBR_DORIN_DESKTOP");
    if (!desktop || !*desktop)
        return true;
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return false;
    std::error_code error;
    const auto folder = base / "kbr_dorin";
    std::filesystem::create_directories(folder, error);
    std::filesystem::current_path(folder, error);
    if (error) {
        std::fprintf(stderr, "kbr_dorin: cannot use %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// The exports from a command prompt. One ended by a signal (Ctrl+C, a terminal
// closed, a kill) stops at the next row or step, leaves the file or dataset it
// would have changed as it was, and then ends as the signal asked.
volatile std::sig_atomic_t g_stopSignal = 0;

int Export(const host::Launch& launch)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, [](int sig) { g_stopSignal = sig; });
    const history::exports::Said said = history::exports::Export(launch.kind, launch.target, launch.participant,
                                                                 launch.authors, KBR_VERSION,
                                                                 [] { return g_stopSignal != 0; });
    std::fprintf(said.written ? stdout : stderr, "kbr_dorin: %s\n", said.line.c_str());
    if (g_stopSignal != 0) {
        std::fflush(stdout);
        std::signal(g_stopSignal, SIG_DFL);
        std::raise(g_stopSignal);
    }
    return said.written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const host::Launch launch = host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), "kbr_dorin");
    switch (launch.what) {
    case host::Launch::What::Help:
        std::fputs(host::Usage("kbr_dorin").c_str(), stdout);
        return 0;
    case host::Launch::What::Version:
        std::printf("kbr_dorin %s (built %s)\n", KBR_VERSION, KBR_BUILD_DATE);
        return 0;
    case host::Launch::What::Refused:
        std::fprintf(stderr, "kbr_dorin: %s\n", launch.refusal.c_str());
        return host::kRefusedStatus;
    case host::Launch::What::Export:
        return Export(launch);
    case host::Launch::What::Play:
        break;
    }
    // A protocol is read whole before anything starts: a fault in it ends the run here.
    study::Plan plan;
    if (std::string refusal; !host::PlanStudy(launch, &plan, &refusal)) {
        std::fprintf(stderr, "kbr_dorin: %s\n", refusal.c_str());
        return host::kRefusedStatus;
    }
    argc = 1;  // the rest is the program's, not the toolkit's
    // The program draws nothing with OpenGL. Without this, GTK probes OpenGL when it
    // opens the display, which on machines without a GPU loads a software renderer
    // of some 50 MB and slows the start.
    ::setenv("GDK_GL", "disable", 0);
    const bool inDataFolder = EnterDesktopDataFolder();
    // Held until the program handles them in its main loop (see CVeskApp::OnInit),
    // so that one that comes during the start ends it as cleanly as any other.
    CVeskApp::HoldEndingSignals(true);
    auto* app = new CVeskApp;
    if (!inDataFolder)
        app->TellAtStart(notice::kDataFolder);
    app->StartPvtAtStart(launch.pvtMinutes);
    app->StartStudyAtStart(std::move(plan));
    if (launch.lsl)
        app->SendMarkersAtStart();
    wxApp::SetInstance(app);
    const int status = wxEntry(argc, argv);
    return status < 0 ? 1 : status;  // -1: the display could not be opened
}
