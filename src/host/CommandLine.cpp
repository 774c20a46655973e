/*
 * Turns the words of the command line into a Launch that says what to do: play, help, version, an
 * export or a refusal with its sentence. The first word decides the branch, and the options of
 * play go to a parser of their own that takes them in any order. Parsing stops at the first word
 * that does not fit, and nothing is run, opened or printed here. The usage text is written out
 * separately from the parsing, so a change of options has to be made in both.
 */
#include "host/CommandLine.h"

#include "text/Label.h"
#include "text/Language.h"

namespace host {

namespace {

// Starts from a fresh Launch, so a refusal carries none of the options read before it.
Launch Refuse(std::string why)
{
    Launch launch;
    launch.what = Launch::What::Refused;
    launch.refusal = std::move(why);
    return launch;
}

Launch Unexpected(const std::string& word)
{
    return Refuse("unexpected argument '" + word + "' (try --help)");
}

// Play, each option once, in any order.
Launch ParsePlay(const std::vector<std::string>& words, const std::string& program)
{
    Launch launch;
    // An option with a value takes it by words[++i], and the loop then steps past it: in "--pvt 3
    // --lsl" index 0 takes the word at 1, and the next turn begins at 2.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& option = words[i];
        const bool more = i + 1 < words.size();
        // An option is accepted only while its field still has its starting value. A second
        // "--lsl" thus matches no branch and ends as an unexpected argument. This works because no
        // accepted value equals the starting one: an empty protocol name and the group 0 are
        // refused. A new option needs the same property.
        if (option == "--lsl" && !launch.lsl) {
            launch.lsl = true;
        } else if (option == "--pvt" && launch.pvtMinutes == 0) {
            // Compared as text, so "03" or "3.0" is refused as well as a missing value.
            if (!more || (words[i + 1] != "3" && words[i + 1] != "10"))
                return Refuse("--pvt takes the test's minutes, 3 or 10 (" + program + " --pvt 3)");
            launch.pvtMinutes = words[++i] == "3" ? 3 : 10;
        } else if (option == "--protocol" && launch.protocol.empty()) {
            if (!more || words[i + 1].empty())
                return Refuse("--protocol needs the protocol file's name (" + program +
                              " --protocol study.toml --participant 07)");
            launch.protocol = words[++i];
        } else if ((option == "--participant" && !launch.participant) || (option == "--session" && !launch.session)) {
            // Both labels follow one rule and share the branch; this flag chooses the field and
            // the wording of the refusal.
            const bool participant = option == "--participant";
            if (!more || !IsLabel(words[i + 1]))
                return Refuse(option + " needs the " + (participant ? "participant's" : "session's") +
                              " label, 1 to 32 letters and digits (" + program + " --participant 07 --session 2)");
            (participant ? launch.participant : launch.session) = words[++i];
        } else if (option == "--language" && launch.language == 0) {
            if (!more || !IsLanguageLetter(words[i + 1]))
                return Refuse("--language takes the pages' language: E (English), R (Russian), L (Lithuanian) or "
                              "T (Lithuanian in Latin letters) (" + program + " --language L)");
            // The first character can be taken because the check above has accepted the word as a
            // language letter.
            launch.language = words[++i][0];
        } else if (option == "--group" && launch.group == 0) {
            // A missing value becomes an empty string and fails the same test as a bad one. The
            // order of the tests matters: std::stoi is reached only with one to three digits, so
            // it can neither throw nor overflow. "007" gives 7, while "000", "1000" and "-1" are
            // refused.
            const std::string number = more ? words[i + 1] : "";
            if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(number) == 0)
                return Refuse("--group needs the participant's group, a number from 1 to 999 (" + program +
                              " --protocol study.toml --participant 07 --group 2)");
            launch.group = std::stoi(words[++i]);
        } else {
            return Unexpected(option);
        }
    }
    // Rules between options wait until all words are read; inside the loop they would depend on
    // the order in which the options were typed.
    if (!launch.protocol.empty() && launch.pvtMinutes != 0)
        return Refuse("--pvt and --protocol go apart: a protocol says which tests it runs");
    if (launch.group != 0 && launch.protocol.empty())
        return Refuse("--group goes with --protocol: it orders the protocol's steps");
    // With a protocol a session may stand without a participant, since the protocol asks for the
    // participant itself.
    if (launch.session && !launch.participant && launch.protocol.empty())
        return Refuse("--session goes with --participant (" + program + " --participant 07 --session 2)");
    // what keeps the value a new Launch has, the same as for a command line without words.
    return launch;
}

}  // namespace

Launch ParseCommandLine(const std::vector<std::string>& words, const std::string& program)
{
    Launch launch;
    if (words.empty())
        return launch;
    const std::string& first = words[0];
    // Help and version stand alone; a second word is refused rather than ignored.
    if (first == "--help" || first == "--version") {
        if (words.size() > 1)
            return Unexpected(words[1]);
        launch.what = first == "--help" ? Launch::What::Help : Launch::What::Version;
        return launch;
    }
    // ParsePlay gets all the words, this first one included. The list has to name each option
    // ParsePlay knows: one missing here would be understood after another option but refused in
    // first place.
    if (first == "--pvt" || first == "--lsl" || first == "--protocol" || first == "--participant" ||
        first == "--session" || first == "--group" || first == "--language")
        return ParsePlay(words, program);
    // What is neither help nor an option of play can only name an export; a word of no known kind
    // is refused.
    const auto kind = history::exports::KindOf(first);
    if (!kind)
        return Unexpected(first);
    const bool bids = *kind == history::exports::Kind::Bids;
    if (words.size() < 2 || words[1].empty())
        return Refuse(first + " needs the name of the " + (bids ? "folder" : "file") + " to write (" + program + " " +
                      first + (bids ? " FOLDER)" : " FILE.csv)"));
    launch.what = Launch::What::Export;
    launch.kind = *kind;
    launch.target = words[1];
    // The dataset's own: its participant's label (once) and its authors (each given
    // with its own --author), in any order.
    for (std::size_t i = 2; i < words.size(); i += 2) {
        // The words from index 2 on are pairs of an option and its value, hence the step of 2: in
        // "--export-bids out --participant 01 --author X" the options are at 2 and 4.
        const std::string& option = words[i];
        // False for a second --participant, which the next test then refuses as unexpected;
        // --author may come again. The other exports take nothing after the file name.
        const bool participant = option == "--participant" && !launch.participant;
        if (!bids || (!participant && option != "--author"))
            return Unexpected(option);
        const bool given = i + 1 < words.size() && !words[i + 1].empty();
        if (participant && !given)
            return Refuse("--participant needs the participant's label, letters and digits (" + program +
                          " --export-bids FOLDER --participant 01)");
        if (!given)
            return Refuse("--author needs an author's name (" + program +
                          " --export-bids FOLDER --author \"A. Person\")");
        // Authors are appended, so they keep the order in which they were typed.
        if (participant)
            launch.participant = words[i + 1];
        else
            launch.authors.push_back(words[i + 1]);
    }
    return launch;
}

std::string Usage(const std::string& program)
{
    // As many blanks as the program's name has characters. With the 8 before it, each continued
    // line begins under the opening bracket of the first: "Usage: " takes 7 columns and the blank
    // after the name one more.
    const std::string pad(program.size(), ' ');
    return "Usage: " + program + " [--help | --version | --export-history FILE.csv |\n" +
           "        " + pad + "--export-measures FILE.csv | --export-ratings FILE.csv |\n" +
           "        " + pad + "--export-bids FOLDER [--participant LABEL] [--author NAME]... |\n" +
           "        " + pad + "[--pvt 3|10] [--lsl] [--language E|R|L|T] |\n" +
           "        " + pad + "--protocol FILE [--participant LABEL] [--session LABEL]\n" +
           "        " + pad + "  [--group N] [--lsl] [--language E|R|L|T] |\n" +
           "        " + pad + "--participant LABEL [--session LABEL] [--pvt 3|10] [--lsl]\n" +
           "        " + pad + "  [--language E|R|L|T]]\n" +
           "Test and train your reaction: after a random wait a coloured square appears;\n"
           "answer it with a key or a mouse button. The records are kept in kbr_dorin.ini\n"
           "and kbr_dorin.bak, every answer in kbr_dorin.db, in the folder the program\n"
           "works in (see the README).\n"
           "\n"
           "  --export-history FILE.csv  write every answer in kbr_dorin.db to FILE.csv\n"
           "                             (one row per answer; see the README for the columns)\n"
           "  --export-measures FILE.csv write the measures of every session and series\n"
           "                             (median, SD, errors, d', ...; see the README)\n"
           "  --export-ratings FILE.csv  write every rating a study's protocol took (its\n"
           "                             participant, session, scale and value)\n"
           "  --export-bids FOLDER       write every answer in kbr_dorin.db as a BIDS dataset\n"
           "                             into FOLDER: a new or empty one, or one this program\n"
           "                             wrote, which gains what it lacks (the lab's machines\n"
           "                             pooled into one; see docs/history.md)\n"
           "  --participant LABEL        with --export-bids: the participant's label of the\n"
           "                             answers kept without one (letters and digits; else\n"
           "                             the one given in the History window, else 01)\n"
           "  --author NAME              an author of the dataset, for its description (one\n"
           "                             --author each, in order; none: the program)\n"
           "  --pvt 3, --pvt 10          start the psychomotor vigilance test at once: the\n"
           "                             PVT-B of 3 minutes or the PVT of 10 (Esc stops it)\n"
           "  --lsl                      send event markers on Lab Streaming Layer for this\n"
           "                             run (stream kbr_dorin, type Markers; see the README)\n"
           "  --protocol FILE            take the participant through a study's protocol, its\n"
           "                             steps in order (see docs/studies.md); Esc asks to end\n"
           "  --participant LABEL        with a protocol or for play: who is tested, kept with\n"
           "                             every answer (a protocol asks for it when not given)\n"
           "  --session LABEL            the session's label (letters and digits), if any\n"
           "  --group N                  the participant's group, which orders the protocol's\n"
           "                             counterbalanced steps\n"
           "  --language E|R|L|T         the pages' language, as if chosen in the menu:\n"
           "                             English, Russian, Lithuanian, Lithuanian in Latin\n"
           "                             letters (also a protocol's language = \"L\")\n";
}

}  // namespace host
