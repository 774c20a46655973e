// A study's protocol: its file read or refused with the line at fault, and the
// order of its counterbalanced steps for each group.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/StudyStart.h"
#include "study/Counterbalance.h"
#include "support/ScratchDir.h"
#include "study/ProtocolFile.h"
#include "text/Label.h"

namespace {

using study::Protocol;
using study::Step;

// A step known by its line, marked or not.
Step StepAt(int line, bool counterbalanced = false)
{
    Step step;
    // The line serves as the step's identity. After StepsForGroup has reordered the steps, reading
    // their lines tells which one stands where.
    step.line = line;
    step.counterbalanced = counterbalanced;
    return step;
}

// Each group's order of 2, 3 and 4 counterbalanced conditions, as docs/studies.md
// lists them (groups past the last row start over).
TEST(CounterbalanceTest, EachGroupsOrderIsItsRowOfTheBalancedSquare)
{
    // Each order lists the original indexes of the marked steps by place. For four, each row adds
    // 1 modulo 4 to the row before: 0 1 3 2 becomes 1 2 0 3. For three, rows 4 to 6 are the first
    // three reversed, so the orders repeat only after six groups: group 7 gets row 1 again, as
    // group 5 does with four steps.
    const struct {
        int n, group;
        std::vector<int> order;
    } rows[] = {
        {2, 1, {0, 1}}, {2, 2, {1, 0}}, {2, 3, {0, 1}},
        {3, 1, {0, 1, 2}}, {3, 2, {1, 2, 0}}, {3, 3, {2, 0, 1}},
        {3, 4, {2, 1, 0}}, {3, 5, {0, 2, 1}}, {3, 6, {1, 0, 2}}, {3, 7, {0, 1, 2}},
        {4, 1, {0, 1, 3, 2}}, {4, 2, {1, 2, 0, 3}}, {4, 3, {2, 3, 1, 0}}, {4, 4, {3, 0, 2, 1}},
        {4, 5, {0, 1, 3, 2}},
    };
    for (const auto& row : rows) {
        Protocol protocol;
        // The unmarked steps at both ends carry lines outside 0 to n - 1, so they cannot be
        // mistaken for a condition if one is moved.
        protocol.steps.push_back(StepAt(100));  // stays first
        for (int i = 0; i < row.n; ++i)
            protocol.steps.push_back(StepAt(i, true));
        protocol.steps.push_back(StepAt(200));  // stays last
        const std::vector<Step> steps = study::StepsForGroup(protocol, row.group);
        std::vector<int> order;
        // Skips the two fixed ends. Writing i + 1 < size() instead of i < size() - 1 avoids
        // unsigned wrap-around if the list came back empty.
        for (std::size_t i = 1; i + 1 < steps.size(); ++i)
            order.push_back(steps[i].line);
        EXPECT_EQ(order, row.order) << row.n << " steps, group " << row.group;
        EXPECT_EQ(steps.front().line, 100);
        EXPECT_EQ(steps.back().line, 200);
    }
}

// Balanced: over the rows, each condition stands at each place equally often and
// follows each other condition equally often.
TEST(CounterbalanceTest, EverySquareFrom2To8IsBalanced)
{
    for (int n = 2; n <= 8; ++n) {
        // The number of rows depends on n and not simply equals it: the table above has two rows
        // for two steps, six for three and four for four.
        const int rows = study::SquareRows(n);
        // atPlace[k][c] counts how often condition c stands at place k; after[a][b] counts how
        // often b comes directly after a.
        std::vector<std::vector<int>> atPlace(n, std::vector<int>(n)), after(n, std::vector<int>(n));
        for (int r = 0; r < rows; ++r) {
            const std::vector<int> row = study::SquareRow(n, r);
            // A set drops duplicates, so a size of n means that the row holds n different
            // conditions. A repeated one would make the counts below meaningless, hence the
            // assertion that stops the test.
            ASSERT_EQ(std::set<int>(row.begin(), row.end()).size(), std::size_t(n)) << n << " row " << r;
            for (int k = 0; k < n; ++k) {
                ++atPlace[k][row[k]];
                // The first place has no predecessor, so each row adds n - 1 pairs.
                if (k > 0)
                    ++after[row[k - 1]][row[k]];
            }
        }
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                // Each place is filled once per row and shared by n conditions, which gives rows /
                // n each. With n = 3 and six rows, each condition stands twice at each place.
                EXPECT_EQ(atPlace[a][b], rows / n) << n << ": condition " << b << " at place " << a;
                if (a != b) {
                    // The rows hold rows * (n - 1) neighbouring pairs, shared by n * (n - 1)
                    // ordered pairs, so the share is again rows / n. For n = 3 that is 12 pairs
                    // over 6, two each. A condition never follows itself, so a == b is left out.
                    EXPECT_EQ(after[a][b], rows / n) << n << ": " << b << " after " << a;
                }
            }
    }
}

// Mixed places: the counterbalanced steps keep their own places between the others.
TEST(CounterbalanceTest, MarkedStepsTradePlacesAroundTheOthers)
{
    Protocol protocol;
    for (int i = 0; i < 5; ++i)
        protocol.steps.push_back(StepAt(i, i % 2 == 0));  // 0, 2, 4
    // Row 1 2 0 picks from the marked steps 0, 2, 4: the second, the third, then the first. They
    // fill the marked places 0, 2 and 4 in that order, while 1 and 3 stay put, which gives 2 1 4 3
    // 0.
    const std::vector<Step> steps = study::StepsForGroup(protocol, 2);  // row 1 2 0
    std::vector<int> lines;
    for (const Step& step : steps)
        lines.push_back(step.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 1, 4, 3, 0}));
}

const char* const kBattery = R"(# a sleep lab's morning battery
name = "Morning battery"
language = "L"

[[column]]
name = "age"
description = "Age in years"
question = { en = "Your age in years", lt = "Jūsų amžius metais" }

[[column]]
name = "sex"
description = "Sex as the participant gave it"
levels = ["F", "M", "O"]

[[step]]
type = "instructions"
text.en = "Thank you for taking part."
text.lt = "Ačiū, kad dalyvaujate."

[[step]]
type = "rating"
scale = "kss"

[[step]]
type = "rating"
scale = "0-10"
name = "alertness"
question = { en = "How alert do you feel?" }

[[step]]
type = "pvt-b"
practice = true

[[step]]
type = "series"
mode = "B"
count = 2
counterbalance = true

[[step]]
type = "series"
mode = "C"
count = 2
counterbalance = true

[[step]]
type = "pause"
seconds = 30
)";

TEST(ProtocolFileTest, ABatteryIsReadStepByStep)
{
    Protocol protocol;
    std::string error;
    // A failed read would leave no steps to index, so the test stops here and prints the reader's
    // reason.
    ASSERT_TRUE(study::ReadProtocol(kBattery, &protocol, &error)) << error;
    EXPECT_EQ(protocol.name, "Morning battery");
    ASSERT_EQ(protocol.columns.size(), 2u);
    EXPECT_EQ(protocol.columns[1].levels, (std::vector<std::string>{"F", "M", "O"}));
    EXPECT_EQ(protocol.language, 'L');
    // A column's question in each language, else in English, else its description.
    const struct {
        std::size_t column;
        char language;
        const char* asked;
    } asked[] = {{0, 'L', "Jūsų amžius metais"}, {0, 'T', "Your age in years"}, {0, 'E', "Your age in years"},
                 {1, 'R', "Sex as the participant gave it"}};
    // The first column has only English and Lithuanian questions. 'T' gets the English one: it
    // does not borrow the text given for 'L'. The second column has no question, so its
    // description is asked.
    for (const auto& row : asked)
        EXPECT_EQ(protocol.columns[row.column].AskedIn(row.language), row.asked) << row.column << row.language;
    ASSERT_EQ(protocol.steps.size(), 7u);
    const Step& welcome = protocol.steps[0];
    // A step's line is that of its [[step]] header, not of its first key.
    EXPECT_EQ(welcome.line, 15);
    EXPECT_EQ(welcome.text.In('L'), "Ačiū, kad dalyvaujate.");
    EXPECT_EQ(welcome.text.In('R'), "Thank you for taking part.");  // not given: English
    EXPECT_EQ(protocol.steps[1].scale, study::Scale::Kss);
    // The file gives this step no name, so it takes the name of its scale. The next rating, on the
    // 0-10 scale, has to bring its own name and question, as the table of faults below shows.
    EXPECT_EQ(protocol.steps[1].name, "kss");
    EXPECT_EQ(protocol.steps[2].name, "alertness");
    EXPECT_EQ(protocol.steps[2].text.english, "How alert do you feel?");
    EXPECT_EQ(protocol.steps[3].test, pvt::Test::PvtB);
    EXPECT_TRUE(protocol.steps[3].practice);
    EXPECT_EQ(protocol.steps[4].mode, Mode::B);
    EXPECT_EQ(protocol.steps[4].series, 2);
    EXPECT_TRUE(protocol.steps[5].counterbalanced);
    EXPECT_EQ(protocol.steps[6].seconds, 30);
    EXPECT_EQ(study::CounterbalancedCount(protocol), 2);
    // With two marked steps, group 2 has the order 1 0, so the mode C series moves to index 4,
    // where the mode B series stood in the file.
    EXPECT_EQ(study::StepsForGroup(protocol, 2)[4].mode, Mode::C);
}

// Each bad file is refused with the line at fault and what is wrong there.
TEST(ProtocolFileTest, AFaultIsNamedWithItsLine)
{
    const struct {
        const char* file;
        const char* error;
    } bad[] = {
        {"", "line 1: not a protocol: it has no [[step]]"},
        {"[package]\nname = \"x\"\n", "line 1: not a protocol: it has no [[step]]"},
        {"\x89PNG\r\n\x1a\n", "line 1: not readable as TOML: "},
        {"name = \"x\"\n\n[[step]]\ntype = \"pvt\n", "line 4: not readable as TOML: "},
        {"name = \"x\"\nstep = 3\n", "line 2: not a protocol: it has no [[step]]"},
        {"[[step]]\ntype = \"pause\"\nseconds = 5\n", "line 1: it needs name = \"...\""},
        {"name = \"x\"\nauthor = \"y\"\n[[step]]\ntype = \"pause\"\nseconds = 5\n",
         "line 2: 'author' is not a key of a protocol (name, language, column, step)"},
        {"name = \"x\"\nlanguage = \"lt\"\n[[step]]\ntype = \"pvt\"\n", "line 2: language must be the pages' language"},
        {"name = \"x\"\nlanguage = 1\n[[step]]\ntype = \"pvt\"\n", "line 2: language must be the pages' language"},
        {"name = \"x\"\n[[column]]\nname = \"age\"\ndescription = \"d\"\nquestion = \"Age?\"\n[[step]]\ntype = \"pvt\"\n",
         "line 5: question must name its languages"},
        {"name = \"x\"\n[[step]]\ntype = \"pvtb\"\n", "line 3: unknown step type 'pvtb'"},
        {"name = \"x\"\n[[step]]\nseconds = 5\n", "line 2: it needs type = \"...\""},
        {"name = \"x\"\n[[step]]\ntype = \"instructions\"\n", "line 2: it needs its text (text.en = \"...\")"},
        {"name = \"x\"\n[[step]]\ntype = \"instructions\"\ntext = \"Hello\"\n",
         "line 4: text must name its languages"},
        {"name = \"x\"\n[[step]]\ntype = \"instructions\"\ntext.fr = \"Bonjour\"\n",
         "line 4: 'fr' is not a key of a text's languages (en, ru, lt, lt-latin)"},
        {"name = \"x\"\n[[step]]\ntype = \"rating\"\nscale = \"vas\"\n", "line 4: unknown scale 'vas' (kss, 0-10)"},
        {"name = \"x\"\n[[step]]\ntype = \"rating\"\nscale = \"0-10\"\nname = \"calm\"\n",
         "line 2: it needs its question"},
        {"name = \"x\"\n[[step]]\ntype = \"rating\"\nscale = \"0-10\"\nquestion.en = \"Calm?\"\n",
         "line 2: it needs name = \"...\""},
        {"name = \"x\"\n\n[[step]]\ntype = \"series\"\nmode = \"B\"\ncount = 0\n",
         "line 6: count must be a whole number from 1 to 20"},
        {"name = \"x\"\n[[step]]\ntype = \"series\"\nmode = \"B\"\ncount = \"2\"\n",
         "line 5: count must be a whole number from 1 to 20"},
        {"name = \"x\"\n[[step]]\ntype = \"series\"\nmode = \"D\"\ncount = 2\n", "line 4: unknown mode 'D' (A, B, C)"},
        {"name = \"x\"\n[[step]]\ntype = \"series\"\nmode = \"B\"\n", "line 2: it needs count = a whole number"},
        {"name = \"x\"\n[[step]]\ntype = \"series\"\nmode = \"B\"\ncount = 2\nconut = 3\n",
         "line 6: 'conut' is not a key of a series step"},
        {"name = \"x\"\n[[step]]\ntype = \"pause\"\nseconds = 5.5\n", "line 4: seconds must be a whole number"},
        {"name = \"x\"\n[[step]]\ntype = \"pvt\"\npractice = \"yes\"\n", "line 4: practice must be true or false"},
        {"name = \"x\"\n[[step]]\ntype = \"pvt\"\ncounterbalance = 1\n", "line 4: counterbalance must be true or false"},
        {"name = \"x\"\n[[column]]\nname = \"participant_id\"\ndescription = \"d\"\n[[step]]\ntype = \"pvt\"\n",
         "line 3: a column's name is letters, digits and _"},
        {"name = \"x\"\n[[column]]\nname = \"age\"\ndescription = \"d\"\n[[column]]\nname = \"age\"\n"
         "description = \"e\"\n[[step]]\ntype = \"pvt\"\n",
         "line 5: a second column 'age'"},
    };
    for (const auto& row : bad) {
        Protocol protocol;
        // Set beforehand to show that a refusal leaves the caller's protocol as it was, rather
        // than cleared or half filled.
        protocol.name = "kept";
        std::string error;
        EXPECT_FALSE(study::ReadProtocol(row.file, &protocol, &error)) << row.file;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The rest of the message may vary, such as the TOML reader's own words after "not
        // readable as TOML: ".
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << "file:\n" << row.file << "\nsaid: " << error;
        EXPECT_EQ(protocol.name, "kept") << "a refused file changes nothing";
    }
}

// A hostile protocol is refused before the TOML reader sees it: a dotted key of a
// million parts (which overflowed the reader's stack), a deep header, deep brackets,
// and a text larger than any protocol; what only looks deep (dots and brackets in a
// quoted text, a comment, numbers) is read as it is.
TEST(ProtocolFileTest, AHostileFileIsRefusedBeforeTheReaderSeesIt)
{
    // Puts the joint between parts only: repeated("a", 3, ".") gives a.a.a, and an empty joint
    // just repeats the part.
    auto repeated = [](const std::string& part, int times, const std::string& joint) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += (i ? joint : "") + part;
        return text;
    };
    // A valid step ends each file, so a refusal comes from the oversized or deep part and not from
    // a missing [[step]].
    const std::string step = "\n[[step]]\ntype = \"pause\"\nseconds = 5\n";
    const struct {
        std::string file;
        const char* error;  // empty: read
    } rows[] = {
        {"name = \"x\"\n" + repeated("a", 400'000, ".") + " = 1\n" + step, "line 2: a key of more than 16 parts"},
        {"name = \"x\"\n" + repeated("a", 1'000'000, ".") + " = 1\n" + step, "line 1: it is larger than 1 MB"},
        {"name = \"x\"\n[" + repeated("t", 100'000, ".") + "]\n" + step, "line 2: a key of more than 16 parts"},
        {"name = \"x\"\n[" + repeated("t", 10, ".") + "]\n" + repeated("k", 7, ".") + " = 2\n" + step,
         "line 3: a key of more than 16 parts"},
        {"name = \"x\"\nv = " + repeated("{a.b.c = ", 9, "") + "1" + repeated("}", 9, "") + "\n" + step,
         "line 2: a key of more than 16 parts"},
        {"name = \"x\"\nv = " + repeated("[", 100'000, "") + "\n" + step, "line 2: brackets nested more than 32"},
        {"name = \"x\"\n# " + std::string(2'000'000, 'x') + "\n" + step, "line 1: it is larger than 1 MB"},
        {"name = \"x.y.z.[{\"\n# a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s = [[[[\n" + step +
             "\n[[step]]\ntype = \"instructions\"\ntext.en = \"\"\"" + repeated("a", 40, ".") + "\n" +
             repeated("[", 40, "") + "\"\"\"\n",
         ""},
    };
    for (const auto& row : rows) {
        Protocol protocol;
        std::string error;
        const bool read = study::ReadProtocol(row.file, &protocol, &error);
        // An empty error marks a file that must be read. The name is checked as well, to show that
        // its dots and brackets came through unchanged, and the refusal checks are skipped.
        if (!*row.error) {
            EXPECT_TRUE(read) << error;
            EXPECT_EQ(protocol.name, "x.y.z.[{");
            continue;
        }
        EXPECT_FALSE(read) << row.error;
        // The message is cut to 200 characters, so that a failure does not print a huge piece of
        // the input.
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << "said: " << error.substr(0, 200);
    }
}

// The pages' language: the command line's, else the protocol's, else as chosen before.
TEST(ProtocolFileTest, TheCommandLinesLanguageWinsOverTheProtocols)
{
    // PlanStudy takes a file name, not text, so both protocols have to exist in the current folder
    // before the rows run.
    WriteWholeFile("lt.toml", "name = \"x\"\nlanguage = \"L\"\n[[step]]\ntype = \"pvt\"\n");
    WriteWholeFile("none.toml", "name = \"x\"\n[[step]]\ntype = \"pvt\"\n");
    const struct {
        const char* protocol;
        // Zero means no language: none given on the command line, or none settled by the plan.
        // With lt.toml, a given 0 yields the file's 'L', while a given 'R' overrides it. The last
        // row names no protocol and still gets a plan in 'T'.
        char given, language;
    } rows[] = {{"lt.toml", 0, 'L'}, {"lt.toml", 'R', 'R'}, {"none.toml", 0, 0}, {"", 'T', 'T'}};
    for (const auto& row : rows) {
        host::Launch launch;
        launch.protocol = row.protocol;
        launch.language = row.given;
        launch.participant = "07";
        study::Plan plan;
        std::string refusal;
        ASSERT_TRUE(host::PlanStudy(launch, &plan, &refusal)) << refusal;
        EXPECT_EQ(plan.language, row.language) << row.protocol << " " << row.given;
    }
}

#ifndef _WIN32
// A protocol file that cannot be read says why, and nothing waits on it (a FIFO
// has no writer).
TEST(ProtocolFileTest, AFileThatCannotBeReadSaysWhy)
{
    namespace fs = std::filesystem;
    fs::create_directory("folder.toml");
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a reader
    // that opened before looking at the file type would hang here.
    ASSERT_EQ(::mkfifo("fifo.toml", 0600), 0);
    WriteWholeFile("secret.toml", "name = \"x\"\n");
    fs::permissions("secret.toml", fs::perms::none);
    // One byte over the limit, and nothing but a TOML comment, so the size is the only thing to
    // object to.
    WriteWholeFile("large.toml", std::string(study::kLargestProtocol + 1, '#'));
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms::all);  // anyone may write here: a link in it is not followed
    // The link points to an existing, readable file, so the refusal is about the link itself and
    // not about a missing target. The target path is relative to the folder of the link, hence the
    // "../".
    WriteWholeFile("real.toml", "name = \"x\"\n");
    fs::create_symlink("../real.toml", "shared/linked.toml");
    const struct {
        const char* file;
        const char* said;
    } rows[] = {
        {"missing.toml", "there is no such file"},
        {"folder.toml", "it is a folder"},
        {"fifo.toml", "it is not a file (a pipe or a device)"},
        {"secret.toml", "no permission to read it"},
        {"large.toml", "it is larger than 1 MB, which no protocol needs"},
        {"shared/linked.toml", "it is a link, which is not followed here"},
    };
    // Returns "read" when the plan is accepted. That matches none of the expected sentences, so an
    // accepted file fails its row.
    auto refusalOf = [](const char* file) {
        host::Launch launch;
        launch.protocol = file;
        study::Plan plan;
        std::string refusal;
        return host::PlanStudy(launch, &plan, &refusal) ? std::string("read") : refusal;
    };
    // The child process below gives up its rights and may no longer own this folder. Read and
    // search rights for others let it still reach the files by name; without them the rows would
    // fail on the folder instead of the file. Write is left out, so this folder does not become
    // one where anyone may write.
    fs::permissions(".", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    for (const auto& row : rows) {
        // The whole sentence must match, not just its start. EXPECT_EXIT runs its block in a child
        // process, so the rights given up there are not lost for the next row. The child exits
        // with 0 for the exact text, 1 for another text and 9 if the rights could not be dropped.
        // _Exit skips destructors and exit handlers, so the child does not run the parent's
        // clean-up. The refusal goes to stderr, where a failed row can show it.
        const std::string said = "cannot read the protocol " + std::string(row.file) + ": " + row.said;
        // Root reads whatever a mode says: each is read with an ordinary user's rights.
        EXPECT_EXIT(
            {
                if (!BecomeNobody())
                    std::_Exit(9);
                const std::string refusal = refusalOf(row.file);
                std::fputs(refusal.c_str(), stderr);
                std::_Exit(refusal == said ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << said;
    }
}
#endif

// One rule for every label, from the command line, the window, the history or a dataset.
TEST(ProtocolFileTest, LabelsAreOneToThirtyTwoLettersAndDigits)
{
    // The last label is 26 letters and 6 digits, exactly 32 characters, the longest allowed.
    for (const char* label : {"07", "P12", "a", "Anna", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"})
        EXPECT_TRUE(IsLabel(label)) << label;
    // The last label has one digit more, 33 characters. The others show that spaces, hyphens,
    // underscores, dots, slashes and letters outside ASCII are refused, so a label can hold no
    // path such as "../x".
    for (const char* label : {"", "0 7", "07-2", "sub_07", "sub-01", "ü1", "é", "../x", "..", "a/b",
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"})
        EXPECT_FALSE(IsLabel(label)) << label;
}

}  // namespace
