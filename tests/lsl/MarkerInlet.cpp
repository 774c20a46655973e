// A lab's recorder, as far as the tests need one: finds the stream named kbr_dorin,
// takes its markers and prints each on a line of its own as
//   <time stamp, s>\t<arrival on the local LSL clock, s>\t<text>
// after a line "source_id\t<the stream's source id>" and one "clock\t<what the
// stream says of its clock: "same" as LSL's, or how it was mapped>". Run it only inside
// scripts/lsl-sandbox.sh.
//
//   marker_inlet [--find SECONDS] [--quiet SECONDS] [--leave-after N]
//
// It ends after session_end, after --quiet seconds without a marker, or, with
// --leave-after, once it has taken N markers (a recorder that goes away).
#include <lsl_c.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    double findSeconds = 30, quietSeconds = 30;
    long leaveAfter = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--find")
            findSeconds = std::atof(argv[i + 1]);
        else if (option == "--quiet")
            quietSeconds = std::atof(argv[i + 1]);
        else if (option == "--leave-after")
            leaveAfter = std::atol(argv[i + 1]);
        else {
            std::fprintf(stderr, "marker_inlet: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    lsl_streaminfo found = nullptr;
    if (lsl_resolve_byprop(&found, 1, "name", "kbr_dorin", 1, findSeconds) < 1) {
        std::fprintf(stderr, "marker_inlet: no stream named kbr_dorin within %.0f s\n", findSeconds);
        return 1;
    }
    std::printf("source_id\t%s\n", lsl_get_source_id(found));
    std::fflush(stdout);
    lsl_inlet inlet = lsl_create_inlet(found, 360, 0, 1);
    int32_t error = 0;
    lsl_open_stream(inlet, findSeconds, &error);
    if (error) {
        std::fprintf(stderr, "marker_inlet: the stream did not open (%d)\n", error);
        return 1;
    }
    if (lsl_streaminfo full = lsl_get_fullinfo(inlet, findSeconds, &error); full && !error) {
        const char* clock = lsl_child_value_n(lsl_get_desc(full), "clock");
        std::printf("clock\t%s\n", clock && *clock ? clock : "?");
        std::fflush(stdout);
        lsl_destroy_streaminfo(full);
    }
    long taken = 0;
    for (;;) {
        char* text = nullptr;
        const double stamp = lsl_pull_sample_str(inlet, &text, 1, quietSeconds, &error);
        if (error || stamp == 0.0)
            break;
        const double arrival = lsl_local_clock();
        std::printf("%.9f\t%.9f\t%s\n", stamp, arrival, text);
        std::fflush(stdout);
        const bool end = std::strcmp(text, "session_end") == 0;
        lsl_destroy_string(text);
        if (end || (leaveAfter >= 0 && ++taken >= leaveAfter))
            break;
    }
    lsl_destroy_inlet(inlet);
    lsl_destroy_streaminfo(found);
    return 0;
}
