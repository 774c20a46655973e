// The history as a BIDS dataset: its files, one run per session and task, the
// times in seconds as finely as they were stamped, nothing where nothing was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "history/bids/Bids.h"

using namespace history;

namespace {

// Builds a small history by hand, has bids::Dataset turn it into path and text pairs in memory,
// and compares those with literal expectations. Row makes one answer whose dependent fields follow
// from the raw microseconds and the verdict, and the test then adjusts single rows for the special
// cases. Files indexes the result by path, so that the list of names and each text can be checked
// separately. The expected strings depend on Row's constants, so a change there has to be carried
// into them.
StoredAnswer Row(std::int64_t id, std::int64_t session, Mode mode, const char* colour, Verdict verdict,
                 std::int64_t rawUs)
{
    StoredAnswer row;
    row.id = id;
    // Session 0 has neither desktop nor compositor, session 1 is X11 without a compositor, and
    // session 2 is X11 under picom; the sidecar checks at the end rely on these differences.
    row.session = {session, session == 0 ? "" : "X11", session == 2 ? "picom" : ""};
    Answer& a = row.answer;
    // Four seconds per id: id 2 falls at 14:03:30.123Z, the first time expected in the table
    // below.
    a.utcMillis = 1'796'911'402'123 + id * 4000;  // 2026-12-10T14:03:22.123Z on
    a.mode = mode;
    a.colour = colour;
    a.verdict = verdict;
    a.rawUs = rawUs;
    // A negative rawUs means nothing was measured and stays -1 instead of being divided; otherwise
    // the division drops the fraction, so 250'437 gives 250.
    a.rawMs = rawUs < 0 ? -1 : static_cast<int>(rawUs / 1000);
    // Six below rawMs, so the shown and the raw time can't be mistaken for each other in the
    // output: 250 gives 244, written as 0.244.
    a.shownMs = verdict == Verdict::Reaction ? a.rawMs - 6 : -1;
    a.resolutionUs = 1;
    a.waitMs = 2345;
    a.displayTime = rawUs < 0 ? "none" : "x11-property";
    a.stampSource = rawUs < 0 ? "none" : "event";
    return row;
}

// The map sorts by path, so the comparison of names doesn't depend on the order in which Dataset
// returns its files. Should a path occur twice, the later text stays.
std::map<std::string, std::string> Files(const std::vector<bids::File>& files)
{
    std::map<std::string, std::string> byPath;
    for (const auto& f : files)
        byPath[f.path] = f.text;
    return byPath;
}

}  // namespace

TEST(Bids, EachSessionAndTaskIsARunWithItsTimesInSeconds)
{
    // Runs are counted within each task, not taken from the session's number: session 2 is run 3
    // of the simple task, run 2 of go/no-go and run 1 of the PVT.
    std::vector<StoredAnswer> answers = {
        Row(1, 0, Mode::A, "black", Verdict::Reaction, 251'000),       // kept before sessions were
        Row(2, 1, Mode::A, "black", Verdict::Reaction, 250'437),
        Row(3, 1, Mode::A, "", Verdict::FalseStart, -1),
        Row(4, 1, Mode::B, "green", Verdict::Withheld, 1'000'000),  // left alone: the history keeps its wait
        Row(5, 2, Mode::A, "black", Verdict::Reaction, 301'000),
        Row(6, 2, Mode::B, "red", Verdict::Reaction, 333'333),
        Row(7, 2, Mode::Pvt, "red", Verdict::Lapse, 512'000),
    };
    // Indices are one below the ids, so this is the withheld answer with id 4.
    answers[3].answer.stampSource = "timer";
    answers[6].answer.test = "PVT-B";
    answers[6].seriesStopped = true;
    // The table numbers series from 1 within the run, so the stored 7 is expected as 1; the false
    // start after it has no series set and shows n/a.
    answers[1].series = 7;  // its first series in the run
    answers[2].excluded = true;
    const auto files = Files(bids::Dataset(answers, "01", "2.8.0"));
    std::vector<std::string> names;
    for (const auto& [path, text] : files)
        names.push_back(path);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "README", "dataset_description.json", "participants.json", "participants.tsv",
                         "sub-01/beh/sub-01_task-gonogo_run-1_beh.json", "sub-01/beh/sub-01_task-gonogo_run-1_beh.tsv",
                         "sub-01/beh/sub-01_task-gonogo_run-2_beh.json", "sub-01/beh/sub-01_task-gonogo_run-2_beh.tsv",
                         "sub-01/beh/sub-01_task-pvt_run-1_beh.json", "sub-01/beh/sub-01_task-pvt_run-1_beh.tsv",
                         "sub-01/beh/sub-01_task-simple_run-1_beh.json", "sub-01/beh/sub-01_task-simple_run-1_beh.tsv",
                         "sub-01/beh/sub-01_task-simple_run-2_beh.json", "sub-01/beh/sub-01_task-simple_run-2_beh.tsv",
                         "sub-01/beh/sub-01_task-simple_run-3_beh.json", "sub-01/beh/sub-01_task-simple_run-3_beh.tsv"}));
    // The label "01" gets its "sub-" prefix here as well as in the folder and file names.
    EXPECT_EQ(files.at("participants.tsv"), "participant_id\nsub-01\n");
    EXPECT_NE(files.at("dataset_description.json").find("\"BIDSVersion\": \"1.8.0\""), std::string::npos);
    EXPECT_NE(files.at("dataset_description.json").find("\"Authors\": [\"kbr_dorin\"]"), std::string::npos)
        << "none given: the program";
    // The lab's authors, in their order, each a JSON string.
    const auto authored = Files(bids::Dataset(answers, "01", "2.8.0", {"A. Person", "B. \"Quoted\" Other"}));
    EXPECT_NE(authored.at("dataset_description.json").find("\"Authors\": [\"A. Person\", \"B. \\\"Quoted\\\" Other\"]"),
              std::string::npos)
        << authored.at("dataset_description.json");

    // Session 1's simple run: a reaction to the microsecond, a false start with nothing measured.
    std::istringstream table(files.at("sub-01/beh/sub-01_task-simple_run-2_beh.tsv"));
    std::string header, first, second, more;
    std::getline(table, header);
    std::getline(table, first);
    std::getline(table, second);
    // Only ids 2 and 3 belong to this run, so a third row would mean that another session or task
    // had leaked in.
    EXPECT_FALSE(std::getline(table, more));
    EXPECT_EQ(header, "trial\tutc\tstimulus\tverdict\tresponse_time\tshown_time\twait_time\tstamp_resolution\t"
                      "onset_method\tpress_stamp\trefresh_interval\tpresentation_flags\tlanguage\tseries\texcluded\t"
                      "test\tpractice\tstopped");
    EXPECT_EQ(first, "1\t2026-12-10T14:03:30.123Z\tblack\treaction\t0.250437\t0.244\t2.345\t0.000001\t"
                     "x11-property\tevent\tn/a\tn/a\tE\t1\t0\tn/a\tn/a\tn/a");
    // The row carries a resolution of 1 µs, yet the column is n/a because there is no press time
    // for it to describe; the wait is still written.
    EXPECT_EQ(second, "2\t2026-12-10T14:03:34.123Z\tn/a\tfalse start\tn/a\tn/a\t2.345\tn/a\tnone\tnone\tn/a\tn/a\tE\tn/a\t1"
                      "\tn/a\tn/a\tn/a");
    // A square left alone was never pressed: no response time.
    const std::string gonogo = files.at("sub-01/beh/sub-01_task-gonogo_run-1_beh.tsv");
    // The stored 1'000'000 µs must not come out as a response time, while the onset method and the
    // "timer" stamp are kept.
    EXPECT_NE(gonogo.find("\tgreen\twithheld\tn/a\tn/a\t2.345\tn/a\tx11-property\ttimer\t"), std::string::npos) << gonogo;
    // A PVT's trial is a run of its own task, with its test.
    const std::string pvt = files.at("sub-01/beh/sub-01_task-pvt_run-1_beh.tsv");
    EXPECT_NE(pvt.find("\tlapse\t0.512000\t"), std::string::npos) << pvt;
    // The last three columns are test, practice and stopped: 0 for not practice, 1 from
    // seriesStopped. Trials outside a test have n/a in all three, as in the rows above.
    EXPECT_NE(pvt.find("\tPVT-B\t0\t1\n"), std::string::npos) << "a trial of a test stopped: " << pvt;
    const std::string& pvtSidecar = files.at("sub-01/beh/sub-01_task-pvt_run-1_beh.json");
    EXPECT_NE(pvtSidecar.find("Psychomotor vigilance test"), std::string::npos);
    // Its stimulus is the counter, and its sidecar says so.
    for (const char* square : {"Colour of the square", "no square was shown", "the moment the square was",
                               "The wait before the square", "the square's onset", "a stamp before the square"})
        EXPECT_EQ(pvtSidecar.find(square), std::string::npos) << square;
    for (const char* counter : {"Colour of the counter", "the moment the counter was on the screen",
                                "The wait before the counter.", "square: a stamp before the counter"})
        EXPECT_NE(pvtSidecar.find(counter), std::string::npos) << counter;
    // The simple task keeps the word "square", so the wording is chosen by task.
    EXPECT_NE(files.at("sub-01/beh/sub-01_task-simple_run-2_beh.json").find("Colour of the square"), std::string::npos);
    // Each run says how its times were taken, and warns where they are guesses.
    const std::string& picom = files.at("sub-01/beh/sub-01_task-simple_run-3_beh.json");
    EXPECT_NE(picom.find("\"Compositor\": \"picom\""), std::string::npos) << picom;
    EXPECT_NE(picom.find("on X11 with picom: the square timed by the X server's stamp of its drawing"),
              std::string::npos)
        << picom;
    // The count covers this run alone, whose single trial is id 5, not all of session 2.
    EXPECT_NE(picom.find("1 of 1 times rest on a guess"), std::string::npos) << picom;
    EXPECT_NE(files.at("sub-01/beh/sub-01_task-simple_run-1_beh.json").find("kept before the program noted"),
              std::string::npos);
}
