// How the history holds up when it is large: a database of many answers (100,000
// by default) is written as the program writes it, one transaction per answer;
// then the History window is opened on it and every answer is exported to CSV.
// Prints the time of each step. Needs an X display for the window.
//   bench_history [--answers N] [--keep FILE.db] [--screenshot FILE.png] [--language E|R|L|T]
// (--screenshot: the screen with the window as first opened, to look at, in that language)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <random>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "history/exports/Exports.h"
#include "history/measures/Measures.h"
#include "history/measures/MeasuresTable.h"
#include "history/sqlite/SqliteHistory.h"
#include "app/wx/HistoryDlg.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double MillisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median, p95, max;
};

Spread SpreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

// A player over half a year: a session most days, all three modes, getting quicker,
// with now and then a mistake or a false start.
void Fill(history::Log& log, int answers, std::vector<double>* writeUs)
{
    std::mt19937 random(20261211);
    std::normal_distribution<double> spread(0.0, 30.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::int64_t start = 1'781'000'000'000;  // mid-2026
    const std::int64_t span = 180LL * 24 * 3600 * 1000;
    std::vector<int> series[3];
    for (int i = 0; i < answers; ++i) {
        const double progress = static_cast<double>(i) / answers;
        history::Answer a;
        a.utcMillis = start + static_cast<std::int64_t>(progress * span);
        a.utcOffsetMinutes = 120;
        const int m = (i / 40) % 3;
        a.mode = kModes[m];
        a.colour = m == 0 ? "black" : m == 1 ? (unit(random) < 0.5 ? "red" : "green")
                                             : (unit(random) < 0.5 ? "yellow" : "blue");
        a.waitMs = 2000 + 23 * static_cast<int>(unit(random) * 99);
        a.language = 'E';
        a.displayTime = "x11-property";
        a.stampSource = "event";
        const double roll = unit(random);
        const int raw = static_cast<int>(std::lround(300 - 60 * progress + 40 * m + spread(random)));
        a.rawMs = std::max(90, raw);
        if (roll < 0.03) {
            a.verdict = history::Verdict::FalseStart;
            a.colour.clear();
            a.rawMs = -1;
            a.displayTime = a.stampSource = "none";
        } else if (roll < 0.06) {
            a.verdict = history::Verdict::Mistake;
        } else if (a.colour == "green") {
            a.verdict = history::Verdict::Withheld;
            a.rawMs = 1000;
            a.stampSource = "timer";
        } else {
            a.shownMs = a.rawMs - 4;
            series[m].push_back(a.shownMs);
        }
        std::optional<history::Series> ended;
        if (a.verdict == history::Verdict::Mistake || a.verdict == history::Verdict::FalseStart)
            series[m].clear();
        if (series[m].size() == 10) {
            ended.emplace();
            ended->utcMillis = a.utcMillis;
            ended->utcOffsetMinutes = a.utcOffsetMinutes;
            ended->mode = a.mode;
            ended->times = series[m];
            history::Summarize(*ended);
            series[m].clear();
        }
        const auto before = Clock::now();
        log.Add(a, ended ? &*ended : nullptr);
        if (writeUs)
            writeUs->push_back(MillisSince(before) * 1000.0);
    }
}

// The memory a step takes: the process's peak resident set is set back to what it
// holds now, the step runs, and the new peak is read (MB), with what it held before.
struct Peak {
    double before = 0, peak = 0;
};

double StatusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
    return 0;
}

template <typename Step>
Peak PeakOf(Step step)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    Peak p;
    p.before = StatusMb("VmRSS:");
    step();
    p.peak = StatusMb("VmHWM:");
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    int answers = 100'000;
    std::string keep, screenshot;
    char language = 'E';
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--answers") == 0)
            answers = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = fs::absolute(argv[i + 1]).string();
        else if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = fs::absolute(argv[i + 1]).string();
        else if (std::strcmp(argv[i], "--language") == 0)
            language = argv[i + 1][0];
    }
    const fs::path work = fs::temp_directory_path() / ("kbr_bench_history_" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::current_path(work);

    // Written as the program writes: one transaction per answer.
    std::vector<double> writeUs;
    {
        history::Problem problem;
        const auto log = history::SqliteHistory::OpenForWriting(history::kDatabaseName, &problem);
        if (!log) {
            std::fprintf(stderr, "bench_history: cannot create the database\n");
            return 1;
        }
        const auto started = Clock::now();
        Fill(*log, answers, &writeUs);
        std::printf("history of %d answers written in %.1f s\n", answers, MillisSince(started) / 1000.0);
    }
    const Spread write = SpreadOf(writeUs);
    std::printf("writing one answer (its transaction): median %.0f us, p95 %.0f us, max %.1f ms\n", write.median,
                write.p95, write.max / 1000.0);
    std::printf("database: %.1f MB\n", static_cast<double>(fs::file_size(history::kDatabaseName) +
                                                            (fs::exists("kbr_dorin.db-wal") ? fs::file_size("kbr_dorin.db-wal") : 0)) /
                                           1e6);

    // The start of the program: the database opened for writing, its pages checked.
    std::vector<double> startMs;
    for (int run = 0; run < 5; ++run) {
        history::Problem problem;
        const auto started = Clock::now();
        const auto log = history::SqliteHistory::OpenForWriting(history::kDatabaseName, &problem);
        startMs.push_back(MillisSince(started));
        if (!log || problem != history::Problem::None) {
            std::fprintf(stderr, "bench_history: the database did not open for writing\n");
            return 1;
        }
    }
    const Spread start = SpreadOf(startMs);
    std::printf("opening it at start-up, every page checked: median %.0f ms, max %.0f ms (5 runs)\n", start.median,
                start.max);

    // The export, as the command line runs it.
    std::vector<double> exportMs;
    int rows = 0;
    for (int run = 0; run < 5; ++run) {
        std::string error;
        const auto started = Clock::now();
        rows = history::ExportCsv(history::kDatabaseName, "export.csv", &error);
        exportMs.push_back(MillisSince(started));
        if (rows != answers) {
            std::fprintf(stderr, "bench_history: the export wrote %d rows: %s\n", rows, error.c_str());
            return 1;
        }
    }
    const Spread exported = SpreadOf(exportMs);
    std::printf("export of %d answers to CSV (%.1f MB): median %.0f ms, max %.0f ms (5 runs; target under 1000 ms)\n",
                rows, static_cast<double>(fs::file_size("export.csv")) / 1e6, exported.median, exported.max);

    // The memory of each export, whatever the size of the history: the target is
    // under 100 MB resident at its peak.
    {
        std::string error;
        const Peak csv = PeakOf([&] { history::ExportCsv(history::kDatabaseName, "memory.csv", &error); });
        const Peak bids = PeakOf([&] { history::ExportBids(history::kDatabaseName, "memory-bids", "01", "bench", &error); });
        int measuresRows = 0;
        const Peak measures = PeakOf([&] {
            measuresRows = history::measures::ExportMeasures(history::kDatabaseName, "memory-measures.csv", &error);
        });
        if (measuresRows <= 0) {
            std::fprintf(stderr, "bench_history: the measures export wrote %d rows: %s\n", measuresRows, error.c_str());
            return 1;
        }
        std::printf("memory of the exports of %d answers, peak resident (the process held %.0f MB before): CSV "
                    "%.0f MB, BIDS %.0f MB, measures (%d rows) %.0f MB (target under 100 MB each)\n",
                    answers, csv.before, csv.peak, bids.peak, measuresRows, measures.peak);
        fs::remove_all("memory-bids");
    }

    // The BIDS export, as the command line runs it, into a new folder each time.
    std::vector<double> bidsMs;
    for (int run = 0; run < 5; ++run) {
        std::string error;
        const std::string folder = "bids" + std::to_string(run);
        const auto started = Clock::now();
        rows = history::ExportBids(history::kDatabaseName, folder, "01", "bench", &error);
        bidsMs.push_back(MillisSince(started));
        if (rows != answers) {
            std::fprintf(stderr, "bench_history: the BIDS export wrote %d answers: %s\n", rows, error.c_str());
            return 1;
        }
        fs::remove_all(folder);
    }
    const Spread bids = SpreadOf(bidsMs);
    std::printf("export of %d answers as a BIDS dataset: median %.0f ms, max %.0f ms (5 runs; target under 2000 ms)\n",
                rows, bids.median, bids.max);

    // The measures of every answer of mode A (read from the database and computed).
    std::vector<double> measureMs;
    for (int run = 0; run < 5; ++run) {
        const auto started = Clock::now();
        history::Problem problem;
        const auto log = history::SqliteHistory::OpenForReading(history::kDatabaseName, &problem);
        std::vector<history::Answer> modeA;
        if (log)
            log->ForEachAnswer([&](const history::StoredAnswer& row) {
                if (row.answer.mode == Mode::A)
                    modeA.push_back(row.answer);
                return true;
            });
        const auto measures = history::measures::Measure(Mode::A, modeA);
        measureMs.push_back(MillisSince(started));
        if (measures.times.count == 0) {
            std::fprintf(stderr, "bench_history: no times to measure\n");
            return 1;
        }
    }
    const Spread measured = SpreadOf(measureMs);
    std::printf("measures of mode A over all %d answers, read and computed: median %.0f ms, max %.0f ms (5 runs)\n",
                answers, measured.median, measured.max);

    // The History window: from the command to the chart on the screen.
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv))
        return 1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        auto* parent = new wxFrame(nullptr, wxID_ANY, "bench_history", wxPoint(50, 50), wxSize(300, 200));
        parent->Show();
        std::vector<double> openMs, readMs, pageMs;
        for (int run = 0; run < 7; ++run) {
            history::WindowRequest request;
            request.records = {250.0, 290.0, 330.0};
            request.language = language;
            const auto started = Clock::now();
            bool painted = false;
            auto* dlg = new history::CHistoryDlg(parent, request, history::kDatabaseName);
            dlg->Chart().Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
                event.Skip();
                painted = true;
            });
            dlg->Show();
            while (!painted && MillisSince(started) < 10'000)
                loop.Dispatch();
            // The paint handler has run; what it drew is sent with the next flush.
            dlg->Update();
            openMs.push_back(MillisSince(started));
            readMs.push_back(dlg->ReadMillis());
            if (!painted || !dlg->Readable()) {
                std::fprintf(stderr, "bench_history: the window showed no chart\n");
                return 1;
            }
            if (run == 0 && !screenshot.empty()) {
                dlg->Raise();
                for (int i = 0; i < 50; ++i) {
                    while (loop.Pending())
                        loop.Dispatch();
                    wxMilliSleep(10);
                }
                wxExecute("import -window root '" + screenshot + "'", wxEXEC_SYNC);
            }
            // The measures of all time on their page, read, computed and drawn.
            const auto measuring = Clock::now();
            dlg->ShowMeasuresOf(static_cast<int>(history::measures::Period::AllTime));
            dlg->Update();
            pageMs.push_back(MillisSince(measuring));
            dlg->Destroy();
            while (loop.Pending())
                loop.Dispatch();
        }
        const Spread open = SpreadOf(openMs), read = SpreadOf(readMs);
        std::printf("History window with %d answers: open to chart drawn median %.0f ms, max %.0f ms (7 runs; "
                    "target under 200 ms); of which reading the database median %.0f ms\n",
                    answers, open.median, open.max, read.median);
        const Spread page = SpreadOf(pageMs);
        std::printf("History window with %d answers: every measure of all time on its page, read, computed and "
                    "drawn: median %.0f ms, max %.0f ms (7 runs; target under 200 ms)\n",
                    answers, page.median, page.max);
        parent->Destroy();
        while (loop.Pending())
            loop.Dispatch();
    }
    wxEntryCleanup();

    if (!keep.empty())
        fs::copy_file(history::kDatabaseName, keep, fs::copy_options::overwrite_existing);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    return 0;
}
