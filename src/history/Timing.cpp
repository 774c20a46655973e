#include "history/Timing.h"

#include <algorithm>

namespace history {

namespace {

bool Has(const std::string& flags, const char* flag)
{
    const std::string word = flag;
    for (std::size_t at = 0; (at = flags.find(word, at)) != std::string::npos; at += word.size()) {
        const bool startsWord = at == 0 || flags[at - 1] == '+';
        const bool endsWord = at + word.size() == flags.size() || flags[at + word.size()] == '+';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

}  // namespace

Guess GuessOf(const Answer& answer, const Session& session)
{
    if (answer.rawMs < 0 || answer.verdict == Verdict::Withheld || answer.verdict == Verdict::FalseStart)
        return Guess::None;
    const std::string& onset = answer.displayTime;
    if (onset == "drawn")
        return Guess::NoReport;
    if (onset == "wm-frame-drawn")
        return Guess::LateReport;
    // A presentation time neither locked to the screen's refresh nor read from its
    // clock is when the compositor expected the picture to be shown.
    if (onset == "wayland-presentation" && !Has(answer.presentationFlags, "vsync") &&
        !Has(answer.presentationFlags, "hw_clock"))
        return Guess::Estimated;
    // The X server's time of the drawing is the picture's only where nothing copies
    // it to the screen afterwards.
    if (onset == "x11-property" && !session.compositor.empty())
        return Guess::SilentCopy;
    if (answer.stampSource == "handler")
        return Guess::HandledPress;
    return Guess::None;
}

void TimingTally::Add(const Answer& answer, int count)
{
    // Only answers timed from a square to a press: a withheld answer's time is the
    // timer's, a false start has none.
    if (count <= 0 || answer.rawMs < 0 || answer.verdict == Verdict::Withheld ||
        answer.verdict == Verdict::FalseStart)
        return;
    if (timed == 0 || answer.utcMillis < firstUtcMillis) {
        firstUtcMillis = answer.utcMillis;
        utcOffsetMinutes = answer.utcOffsetMinutes;
    }
    timed += count;
    resolutionUs = std::max(resolutionUs, answer.rawUs >= 0 ? answer.resolutionUs : 1000);
    if (answer.refreshUs > 0)
        refreshUs = answer.refreshUs;
    m_kinds[{answer.displayTime, answer.presentationFlags, answer.stampSource}] += count;
    const auto most = std::max_element(m_kinds.begin(), m_kinds.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    std::tie(displayTime, presentationFlags, stampSource) = most->first;
    if (const Guess g = GuessOf(answer, session); g != Guess::None) {
        guessed += count;
        const int n = m_guesses[g] += count;
        if (guess == Guess::None || n > m_guesses[guess])
            guess = g;
    }
}

}  // namespace history
