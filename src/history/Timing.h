// How the times of one session were taken, tallied from its answers: what the
// square's onset and the presses were timed by, how finely, at what refresh, and
// how many times rest on a guess because the desktop did not say.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "history/HistoryLog.h"

namespace history {

// Why a time is a guess rather than a measurement.
enum class Guess {
    None,
    NoReport,      // the desktop said nothing of the picture: the end of the drawing was taken
    LateReport,    // only the arrival of the window manager's word, which may come late
    Estimated,     // the compositor's presentation time is its own estimate (no vsync, no hardware clock)
    SilentCopy,    // a compositor copies the picture to the screen later and says nothing of it
    HandledPress,  // the press had no usable stamp: the moment the program handled it
};

// Which of the above an answer's time is; None for a measurement (and for an
// answer without a measured time).
Guess GuessOf(const Answer& answer, const Session& session);

struct TimingTally {
    Session session;
    std::int64_t firstUtcMillis = 0;  // the session's first timed answer
    int utcOffsetMinutes = 0;
    // What most of its times were taken by (where as many, the first by name).
    std::string displayTime, presentationFlags, stampSource;
    int resolutionUs = 1;  // the coarsest stamp
    int refreshUs = 0;     // the display's refresh interval last said; 0: never said
    int timed = 0;         // answers with a measured time
    int guessed = 0;       // of them, those resting on a guess
    Guess guess = Guess::None;  // the commonest reason of those

    // Adds count answers taken alike (answer is one of them); those without a time
    // from a square to a press (withheld, false starts) are left out.
    void Add(const Answer& answer, int count = 1);

private:
    std::map<std::tuple<std::string, std::string, std::string>, int> m_kinds;
    std::map<Guess, int> m_guesses;
};

}  // namespace history
