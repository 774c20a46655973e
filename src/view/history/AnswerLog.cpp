// The history of answers: what the result screen has just shown, handed over to be
// kept once the paint is done.
#include "view/VeskView.h"

#include "document/Mode.h"

// Mode 'a' has one colour, so m_nSide is not looked at; in the other two modes 0 is the first
// colour and any other value the second.
const char* CVeskView::SquareColour(const CVeskDoc& doc)
{
    switch (doc.m_chMode) {
    case 'a': return "black";
    case 'b': return doc.m_nSide == 0 ? "red" : "green";
    case 'c': return doc.m_nSide == 0 ? "yellow" : "blue";
    default: return "";
    }
}

// The order decides when several flags are set: a false start outranks a mistake, and a mistake
// outranks a passive attempt. It reads live flags, so it must be called before ShowResults clears
// them.
history::Verdict CVeskView::AttemptVerdict() const
{
    const CVeskDoc& doc = GetDocument();
    return doc.m_bFalseStart ? history::Verdict::FalseStart
           : doc.m_bMistake  ? history::Verdict::Mistake
           : doc.m_bPassive  ? history::Verdict::Withheld
                             : history::Verdict::Reaction;
}

CVeskView::Measured CVeskView::MeasuredTime() const
{
    const CVeskDoc& doc = GetDocument();
    Measured measured;
    // The factor is a long long, so the product is formed in 64 bits: 245 ms becomes 245000 us.
    // This coarse value stays unless the finer one below agrees with it.
    measured.us = static_cast<int>(doc.m_dwStopTick - doc.m_dwStartTick) * 1000LL;
    // Finer where the system stamped both moments finely, and only where that
    // agrees with the milliseconds (the two moments belong to this answer).
    if (AttemptVerdict() != history::Verdict::Withheld)
        if (const auto us = Clock::FineTimeAgreeing(m_stopMoments, measured.us)) {
            measured.us = *us;
            measured.resolutionUs = m_stopMoments->resolutionUs;
        }
    return measured;
}

void CVeskView::LogAnswer(bool seriesEnded, bool sessionRecord, bool totalRecord)
{
    // Cleared before the check on Keeping, so an answer given while no history is kept is dropped,
    // and a repaint does not log the same answer twice.
    m_bAnswerToLog = false;
    CVeskDoc& doc = GetDocument();
    if (!m_history.Keeping())
        return;

    const Mode mode = ModeOfLetter(doc.m_chMode).value_or(Mode::A);
    const TimeOfDay now = m_platform.clock.Now();
    history::Answer answer;
    // Time and offset both come from the one reading in now, so they belong to the same moment; 12
    // s and 345 ms give 12345.
    answer.utcMillis = now.seconds * 1000 + now.millis;
    answer.utcOffsetMinutes = m_platform.clock.UtcOffsetMinutes(now.seconds);
    answer.mode = mode;
    answer.language = doc.m_chLanguage;
    answer.waitMs = doc.m_nDelay;
    answer.verdict = AttemptVerdict();
    if (answer.verdict == history::Verdict::FalseStart) {  // no square was shown, nothing was timed
        answer.displayTime = answer.stampSource = "none";
    } else {
        answer.colour = SquareColour(doc);
        answer.rawMs = static_cast<int>(doc.m_dwStopTick - doc.m_dwStartTick);
        const Measured measured = MeasuredTime();
        answer.rawUs = measured.us;
        answer.resolutionUs = measured.resolutionUs;
        if (answer.verdict == history::Verdict::Reaction)
            answer.shownMs = doc.m_nReaction;
        answer.displayTime = m_platform.clock.DisplayTimeSource();
        const Clock::OnsetQuality quality = m_platform.clock.LatestOnsetQuality();
        answer.refreshUs = quality.refreshUs;
        answer.presentationFlags = quality.flags;
        answer.stampSource = answer.verdict == history::Verdict::Withheld ? "timer" : m_platform.clock.StampSource();
    }

    // Stays empty unless this answer finished the series. The times are copied in before
    // Summarize, which works on the series it is given.
    std::optional<history::Series> series;
    if (seriesEnded) {
        series.emplace();
        series->utcMillis = answer.utcMillis;
        series->utcOffsetMinutes = answer.utcOffsetMinutes;
        series->mode = mode;
        series->times = m_seriesTimes;
        history::Summarize(*series);
        series->sessionRecord = sessionRecord;
        series->totalRecord = totalRecord;
    }
    m_history.Hand(answer, series);
}
