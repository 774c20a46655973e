// A study's protocol: the steps a participant is taken through in one session,
// in order, read from a protocol file (see ProtocolFile.h and docs/studies.md).
#pragma once

#include <string>
#include <vector>

#include "document/Mode.h"
#include "pvt/Pvt.h"

namespace study {

// A text of the protocol's in the program's four languages; a language it was not
// given in shows the English one, or else the first one given.
struct Texts {
    std::string english, russian, lithuanian, lithuanianLatin;
    bool Empty() const;
    // In the language of the program's letter ('E', 'R', 'L', 'T').
    const std::string& In(char language) const;
};

enum class StepKind { Instructions, Rating, Pvt, Series, Pause };

// A rating's scale: the Karolinska Sleepiness Scale (1-9, each step with its
// published words) or one from 0 to 10 with a question of the protocol's.
enum class Scale { Kss, ZeroToTen };

struct Step {
    StepKind kind = StepKind::Instructions;
    int line = 0;                  // where it begins in its file
    Texts text;                    // Instructions: the page; Rating 0-10: the question; Pause: shown, if any
    Scale scale = Scale::Kss;      // Rating
    std::string name;              // Rating: what it is kept and exported as ("kss", "alertness")
    pvt::Test test = pvt::Test::Pvt;  // Pvt
    bool practice = false;         // Pvt: with the unscored practice minute first
    Mode mode = Mode::A;           // Series: A, B or C
    int series = 1;                // Series: how many series of ten
    int seconds = 0;               // Pause
    bool counterbalanced = false;  // its place among the counterbalanced steps follows the group
    bool feedback = false;         // Pvt, Series: the participant is shown the records, the scores
};

// A column of participants.tsv that the protocol asks for before it starts.
struct Column {
    std::string name;         // letters, digits and _ ("age", "sex", "handedness")
    std::string description;  // for participants.json
    std::vector<std::string> levels;  // the answers allowed; empty: any text
    Texts question;           // as asked, in each language given; none: the description

    // What the participant is asked, in the language of the program's letter: the
    // question in that language, else in English, else the description (else the name).
    const std::string& AskedIn(char language) const;
};

struct Protocol {
    std::string name;
    char language = 0;  // the session's pages' ('E', 'R', 'L', 'T'); 0: as chosen in the program
    std::vector<Column> columns;
    std::vector<Step> steps;
};

}  // namespace study
