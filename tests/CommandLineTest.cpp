// The command line both builds take: what each asks for, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/CommandLine.h"

using host::Launch;

// Each row is one whole command line. The loop parses it and compares the kind of launch, the one
// text that goes with it, the PVT minutes and the lsl flag, and for an export also its kind,
// participant and authors. Refused rows pin the exact wording of the message, so a message changed
// in the parser has to be changed here too.
TEST(CommandLine, EachLineIsTakenOrRefusedWithItsReason)
{
    using Kind = history::exports::Kind;
    // Rows leave off trailing members, so the defaults below state what a line that doesn't
    // mention an option must produce. Add a new member at the end with a default; put in the
    // middle, it would shift the values of the longer rows.
    struct Row {
        // The arguments without the program's name; an empty list is a plain start, which must
        // play.
        std::vector<std::string> words;
        Launch::What what;
        // A refused line is compared by its message, any other by its target, which must stay
        // empty for play, help and version.
        std::string said;  // the refusal, or the target of an export
        // Zero means no test was asked for. Only the exact words count: 3 and 10 are taken, while
        // 5 and 03 are refused.
        int pvtMinutes = 0;
        // Compared for exports alone, so the --lsl rows can pass {} here just to reach the last
        // member.
        Kind kind = Kind::Answers;
        // No value means the option was absent, which is not the same as an empty label:
        // --participant followed by an empty word is refused.
        std::optional<std::string> participant = std::nullopt;
        // Names keep the order of the line even with another option between them, as in the row
        // with A. Person, then --participant p7, then B. Other. This option may repeat, while a
        // second --participant is refused.
        std::vector<std::string> authors = {};
        // The flag may stand before or after --pvt and its minutes, but it is refused when given
        // twice or after --export-history.
        bool lsl = false;
    } rows[] = {
        {{}, Launch::What::Play, ""},
        {{"--pvt", "3"}, Launch::What::Play, "", 3},
        {{"--pvt", "10"}, Launch::What::Play, "", 10},
        {{"--help"}, Launch::What::Help, ""},
        {{"--version"}, Launch::What::Version, ""},
        {{"--export-history", "a.csv"}, Launch::What::Export, "a.csv", 0, Kind::Answers},
        {{"--export-measures", "m.csv"}, Launch::What::Export, "m.csv", 0, Kind::Measures},
        {{"--export-ratings", "r.csv"}, Launch::What::Export, "r.csv", 0, Kind::Ratings},
        {{"--export-bids", "ds"}, Launch::What::Export, "ds", 0, Kind::Bids},
        {{"--export-bids", "ds", "--participant", "p7"}, Launch::What::Export, "ds", 0, Kind::Bids, "p7"},
        {{"--bogus"}, Launch::What::Refused, "unexpected argument '--bogus' (try --help)"},
        {{"--help", "me"}, Launch::What::Refused, "unexpected argument 'me' (try --help)"},
        {{"--version", "2"}, Launch::What::Refused, "unexpected argument '2' (try --help)"},
        {{"--pvt"}, Launch::What::Refused, "--pvt takes the test's minutes, 3 or 10 (kbr --pvt 3)"},
        {{"--pvt", "5"}, Launch::What::Refused, "--pvt takes the test's minutes, 3 or 10 (kbr --pvt 3)"},
        {{"--pvt", "03"}, Launch::What::Refused, "--pvt takes the test's minutes, 3 or 10 (kbr --pvt 3)"},
        {{"--pvt", "3", "extra"}, Launch::What::Refused, "unexpected argument 'extra' (try --help)"},
        {{"--lsl"}, Launch::What::Play, "", 0, {}, {}, {}, true},
        {{"--lsl", "--pvt", "3"}, Launch::What::Play, "", 3, {}, {}, {}, true},
        {{"--pvt", "10", "--lsl"}, Launch::What::Play, "", 10, {}, {}, {}, true},
        {{"--lsl", "--lsl"}, Launch::What::Refused, "unexpected argument '--lsl' (try --help)"},
        {{"--lsl", "--pvt"}, Launch::What::Refused, "--pvt takes the test's minutes, 3 or 10 (kbr --pvt 3)"},
        {{"--pvt", "3", "--pvt", "3"}, Launch::What::Refused, "unexpected argument '--pvt' (try --help)"},
        {{"--export-history", "x.csv", "--lsl"}, Launch::What::Refused, "unexpected argument '--lsl' (try --help)"},
        {{"--export-history"}, Launch::What::Refused,
         "--export-history needs the name of the file to write (kbr --export-history FILE.csv)"},
        {{"--export-bids", ""}, Launch::What::Refused,
         "--export-bids needs the name of the folder to write (kbr --export-bids FOLDER)"},
        {{"--export-history", "x.csv", "extra"}, Launch::What::Refused, "unexpected argument 'extra' (try --help)"},
        {{"--export-history", "x.csv", "--participant", "p"}, Launch::What::Refused,
         "unexpected argument '--participant' (try --help)"},
        {{"--export-bids", "ds", "--participant"}, Launch::What::Refused,
         "--participant needs the participant's label, letters and digits (kbr --export-bids FOLDER --participant 01)"},
        {{"--export-bids", "ds", "--participant", ""}, Launch::What::Refused,
         "--participant needs the participant's label, letters and digits (kbr --export-bids FOLDER --participant 01)"},
        {{"--export-bids", "ds", "--participant", "p", "more"}, Launch::What::Refused,
         "unexpected argument 'more' (try --help)"},
        {{"--export-bids", "ds", "--author", "A. Person", "--participant", "p7", "--author", "B. Other"},
         Launch::What::Export, "ds", 0, Kind::Bids, "p7", {"A. Person", "B. Other"}},
        {{"--export-bids", "ds", "--author"}, Launch::What::Refused,
         "--author needs an author's name (kbr --export-bids FOLDER --author \"A. Person\")"},
        {{"--export-bids", "ds", "--author", ""}, Launch::What::Refused,
         "--author needs an author's name (kbr --export-bids FOLDER --author \"A. Person\")"},
        {{"--export-bids", "ds", "--participant", "a", "--participant", "b"}, Launch::What::Refused,
         "unexpected argument '--participant' (try --help)"},
        {{"--export-measures", "m.csv", "--author", "A"}, Launch::What::Refused,
         "unexpected argument '--author' (try --help)"},
    };
    for (const Row& row : rows) {
        std::string line;
        // Quotes make an empty argument visible in a failure: --export-bids followed by an empty
        // word prints as '--export-bids' ''.
        for (const auto& w : row.words)
            line += " '" + w + "'";
        // The second argument is the same name that the expected usage hints carry, as in (kbr
        // --pvt 3).
        const Launch launch = host::ParseCommandLine(row.words, "kbr");
        EXPECT_EQ(launch.what, row.what) << line;
        EXPECT_EQ(launch.what == Launch::What::Refused ? launch.refusal : launch.target, row.said) << line;
        // Compared for refused lines too, so a refusal must not keep what was read before the bad
        // word: --pvt 3 extra expects 0 minutes, not 3.
        EXPECT_EQ(launch.pvtMinutes, row.pvtMinutes) << line;
        // The same holds for the flag: --lsl --lsl is refused and expects false, though its first
        // word alone would set it.
        EXPECT_EQ(launch.lsl, row.lsl) << line;
        if (launch.what == Launch::What::Export) {
            EXPECT_EQ(launch.kind, row.kind) << line;
            EXPECT_EQ(launch.participant, row.participant) << line;
            EXPECT_EQ(launch.authors, row.authors) << line;
        }
    }
}

// Checks a study's options alone and combined. The pairing rules don't depend on word order:
// --group 12 is taken before --protocol p.toml as well as after it. A group needs a protocol, a
// session needs a participant or a protocol, and --pvt can't be joined with --protocol.
TEST(CommandLine, AStudysOptionsAreTakenOrRefusedWithTheirReason)
{
    struct Row {
        std::vector<std::string> words;
        std::string refusal;  // empty: taken, as the rest says
        // Empty when no protocol was named. An empty name on the line is refused, so the two cases
        // can't be confused.
        std::string protocol = {};
        // Labels are kept as text: 07 must keep its zero, and a session may be am. A hyphen or a
        // space inside one is refused.
        std::optional<std::string> participant = std::nullopt, session = std::nullopt;
        // Zero can stand for no group given because a given one must lie from 1 to 999: 0, -1 and
        // 1000 are refused, 12 is taken.
        int group = 0;
        // The letter itself, or the zero character when --language is absent. A longer word such
        // as lt is refused.
        char language = 0;
    } rows[] = {
        {{"--language", "L", "--protocol", "p.toml"}, "", "p.toml", {}, {}, 0, 'L'},
        {{"--pvt", "3", "--language", "T"}, "", {}, {}, {}, 0, 'T'},
        {{"--language", "lt"},
         "--language takes the pages' language: E (English), R (Russian), L (Lithuanian) or T (Lithuanian in Latin "
         "letters) (kbr --language L)"},
        {{"--language"},
         "--language takes the pages' language: E (English), R (Russian), L (Lithuanian) or T (Lithuanian in Latin "
         "letters) (kbr --language L)"},
        {{"--language", "E", "--language", "R"}, "unexpected argument '--language' (try --help)"},
        {{"--protocol", "p.toml", "--participant", "07", "--session", "2", "--group", "2"}, "", "p.toml", "07", "2", 2},
        {{"--group", "12", "--protocol", "p.toml"}, "", "p.toml", {}, {}, 12},
        {{"--protocol", "p.toml", "--session", "am"}, "", "p.toml", {}, "am"},
        {{"--participant", "P3", "--lsl"}, "", {}, "P3"},
        {{"--participant", "P3", "--session", "1", "--pvt", "3"}, "", {}, "P3", "1"},
        {{"--protocol"}, "--protocol needs the protocol file's name (kbr --protocol study.toml --participant 07)"},
        {{"--protocol", ""}, "--protocol needs the protocol file's name (kbr --protocol study.toml --participant 07)"},
        {{"--protocol", "a", "--protocol", "b"}, "unexpected argument '--protocol' (try --help)"},
        {{"--participant", "0-7"},
         "--participant needs the participant's label, 1 to 32 letters and digits (kbr --participant 07 --session 2)"},
        {{"--participant"},
         "--participant needs the participant's label, 1 to 32 letters and digits (kbr --participant 07 --session 2)"},
        {{"--participant", "07", "--session", "ses 2"},
         "--session needs the session's label, 1 to 32 letters and digits (kbr --participant 07 --session 2)"},
        {{"--participant", "07", "--participant", "08"}, "unexpected argument '--participant' (try --help)"},
        {{"--session", "2"}, "--session goes with --participant (kbr --participant 07 --session 2)"},
        {{"--protocol", "p.toml", "--group", "0"},
         "--group needs the participant's group, a number from 1 to 999 (kbr --protocol study.toml --participant 07 "
         "--group 2)"},
        {{"--protocol", "p.toml", "--group", "-1"},
         "--group needs the participant's group, a number from 1 to 999 (kbr --protocol study.toml --participant 07 "
         "--group 2)"},
        {{"--protocol", "p.toml", "--group", "1000"},
         "--group needs the participant's group, a number from 1 to 999 (kbr --protocol study.toml --participant 07 "
         "--group 2)"},
        {{"--participant", "07", "--group", "2"}, "--group goes with --protocol: it orders the protocol's steps"},
        {{"--protocol", "p.toml", "--pvt", "3"}, "--pvt and --protocol go apart: a protocol says which tests it runs"},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const auto& w : row.words)
            line += " '" + w + "'";
        const Launch launch = host::ParseCommandLine(row.words, "kbr");
        // Checked for taken lines as well: their expected message is empty, so an unexpected
        // refusal shows its reason in the failure.
        EXPECT_EQ(launch.refusal, row.refusal) << line;
        // A refused row states nothing more; its other members are only defaults, so they are not
        // compared.
        if (!row.refusal.empty())
            continue;
        // These options change how the program plays, not what it is launched for, so each taken
        // row expects Play.
        EXPECT_EQ(launch.what, Launch::What::Play) << line;
        EXPECT_EQ(launch.protocol, row.protocol) << line;
        EXPECT_EQ(launch.participant, row.participant) << line;
        EXPECT_EQ(launch.session, row.session) << line;
        EXPECT_EQ(launch.group, row.group) << line;
        EXPECT_EQ(launch.language, row.language) << line;
    }
}
