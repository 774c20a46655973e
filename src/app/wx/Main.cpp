// Entry point: the program's few options (--help, --version, the exports, --pvt);
// anything else is refused before a window or a display is needed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <filesystem>
#include <system_error>

#include <wx/app.h>

#include "app/wx/vesk.h"
#include "history/exports/CommandLineExport.h"
#include "pvt/Pvt.h"
#include "resources/Version.h"

namespace {

constexpr const char* kUsage =
    "Usage: kbr_dorin [--help | --version | --export-history FILE.csv |\n"
    "                  --export-measures FILE.csv |\n"
    "                  --export-bids FOLDER [--participant LABEL] | --pvt 3|10]\n"
    "Test and train your reaction: after a random wait a coloured square appears;\n"
    "answer it with a key or a mouse button. The records are kept in kbr_dorin.ini\n"
    "and kbr_dorin.bak in the working directory, every answer in kbr_dorin.db.\n"
    "\n"
    "  --export-history FILE.csv  write every answer in kbr_dorin.db to FILE.csv\n"
    "                             (one row per answer; see the README for the columns)\n"
    "  --export-measures FILE.csv write the measures of every session and series\n"
    "                             (median, SD, errors, d', ...; see the README)\n"
    "  --export-bids FOLDER       write every answer in kbr_dorin.db as a BIDS dataset\n"
    "                             into FOLDER, which must be new or empty\n"
    "  --participant LABEL        the participant's label in it (letters and digits;\n"
    "                             else the one given in the History window, else 01)\n"
    "  --pvt 3, --pvt 10          start the psychomotor vigilance test at once: the\n"
    "                             PVT-B of 3 minutes or the PVT of 10 (Esc stops it)\n";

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

// The exports from a command prompt. The answers' export ended by a signal stops at
// the next row, leaves the file it would have replaced as it was, and then ends as
// the signal asked.
volatile std::sig_atomic_t g_stopSignal = 0;

int Export(history::exports::Kind kind, const char* target, const char* participant)
{
    const bool answers = kind == history::exports::Kind::Answers;
    if (answers)
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            std::signal(sig, [](int sig) { g_stopSignal = sig; });
    const history::exports::Said said =
        history::exports::Export(kind, target, participant, KBR_VERSION, [] { return g_stopSignal != 0; });
    if (!said.written) {
        std::fprintf(stderr, "kbr_dorin: %s\n", said.line.c_str());
        if (g_stopSignal != 0) {
            std::signal(g_stopSignal, SIG_DFL);
            std::raise(g_stopSignal);
        }
        return 1;
    }
    std::printf("kbr_dorin: %s\n", said.line.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int pvtMinutes = 0;
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 && argc == 2) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0 && argc == 2) {
            std::printf("kbr_dorin %s (built %s)\n", KBR_VERSION, KBR_BUILD_DATE);
            return 0;
        }
        if (const auto kind = history::exports::KindOf(argv[1])) {
            const bool bids = *kind == history::exports::Kind::Bids;
            if (argc < 3 || *argv[2] == '\0') {
                std::fprintf(stderr, "kbr_dorin: %s needs the name of the %s to write (kbr_dorin %s %s)\n", argv[1],
                             bids ? "folder" : "file", argv[1], bids ? "FOLDER" : "FILE.csv");
                return 2;
            }
            if (argc == 3)
                return Export(*kind, argv[2], "");  // a dataset's label: the one kept with the history, else 01
            if (bids && argc == 5 && std::strcmp(argv[3], "--participant") == 0)
                return Export(*kind, argv[2], argv[4]);
            std::fprintf(stderr, "kbr_dorin: unexpected argument '%s' (try --help)\n", argv[3]);
            return 2;
        }
        if (std::strcmp(argv[1], "--pvt") == 0) {
            pvt::Test test;
            if (argc != 3 || std::strlen(argv[2]) > 2 || std::strspn(argv[2], "0123456789") != std::strlen(argv[2]) ||
                !pvt::TestOfMinutes(std::atoi(argv[2]), &test)) {
                std::fprintf(stderr, "kbr_dorin: --pvt takes the test's minutes, 3 or 10 (kbr_dorin --pvt 3)\n");
                return 2;
            }
            pvtMinutes = std::atoi(argv[2]);
            argc = 1;  // the rest is the program's, not the toolkit's
        } else {
            std::fprintf(stderr, "kbr_dorin: unexpected argument '%s' (try --help)\n", argv[1]);
            return 2;
        }
    }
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
    app->StartPvtAtStart(pvtMinutes);
    wxApp::SetInstance(app);
    const int status = wxEntry(argc, argv);
    return status < 0 ? 1 : status;  // -1: the display could not be opened
}
