// The result screen of the task page: series of 10, their average and the records.
#include <algorithm>
#include <charconv>

#include "document/Mode.h"
#include "text/Format.h"
#include "text/Language.h"
#include "view/engine/SeriesLabel.h"
#include "view/study/StudyHints.h"
#include "view/VeskView.h"

namespace {

constexpr unsigned kSeriesBeepHz = 4000;
constexpr unsigned kSeriesBeepMs = 20;

// ModeIndex picks the row, so the rows must stay in the order it numbers the modes.
constexpr LangText kModeTitle[3] = {
    {"Mode A: finding reaction.", "Rejqm A: reaktsqya naxajdeniya (prastaya).", "Režimas A: radimo reakcija.",
     "Rezimas A: radimo reakcija."},
    {"Mode B: distinction reaction.", "Rejqm B: reaktsqya razlitceniya.", "Režimas B: skyrimo reakcija.",
     "Rezimas B: skyrimo reakcija."},
    {"Mode C: selective reaction.", "Rejqm C: reaktsqya vqbara (selektivnaya).", "Režimas C: selektyvinė reakcija.",
     "Rezimas C: selektyvine reakcija."},
};
// Each translation must keep exactly one %.1f, because Format gets a single double; the record
// texts below follow the same rule.
constexpr LangText kAverageText = {"%.1f ms - average in series of 10 attempts.",
                                   "%.1f ms - srednee v serii iz 10 papqtak.",
                                   "%.1f ms - vidurkis serijoj iš 10 bandymų.",
                                   "%.1f ms - vidurkis serijoj is 10 bandymu."};
constexpr LangText kSessionRecordText = {"%.1f ms - session record.", "%.1f ms - rekord sesii.",
                                         "%.1f ms - sesijos rekordas.", "%.1f ms - sesijos rekordas."};
constexpr LangText kTotalRecordText = {"%.1f ms - total record.", "%.1f ms - absaliutnq rekord.",
                                       "%.1f ms - absoliutus rekordas.", "%.1f ms - absoliutus rekordas."};
constexpr LangText kEnterHint = {"[Enter] - next game.", "[Enter] - sleduyuctciaya seriya.",
                                 "[Enter] - sekanti serija.", "[Enter] - sekanti serija."};
constexpr LangText kEscHint = {"[Esc] - index page.", "[Esc] - indeksnaya stranitsa.", "[Esc] - indekso puslapis.",
                               "[Esc] - indekso puslapis."};


}  // namespace

// Draws the screen and also keeps the books for the attempt it shows. The order matters: the list
// needs the count before this attempt, the average needs the sum after it, and the history needs
// the flags cleared at the end.
void CVeskView::ShowResults()
{
    CVeskDoc& doc = GetDocument();
    ClearClientArea();
    ShowModeTitle();
    ShowAttemptResult();  // a wrong or early attempt has set m_nReaction to 0 by now
    ShowSeriesList();

    bool seriesEnded = false, sessionRecord = false, totalRecord = false;
    // A complete series skips this block, so repainting it neither counts the last reaction again
    // nor beeps again.
    if (!doc.m_bSeriesComplete && doc.m_nReaction > 0) {
        if (!doc.m_bPassive && !doc.m_bMistake && !doc.m_bFalseStart) {
            doc.m_dSeriesSum += doc.m_nReaction;
            doc.m_dSeriesCount += 1.0;
            m_seriesTimes.push_back(doc.m_nReaction);
        }
        if (doc.m_dSeriesCount == doc.m_dSeriesLength) {
            ShowSeriesAverage();
            const int i = ModeIndex(doc.m_chMode);
            seriesEnded = true;
            // Lower is better and 0.0 means no record yet: a first average of 250.0 sets one, a
            // later 241.5 replaces it, an equal one does not. The total record is compared only
            // when the session record falls, and its stored value is not changed here.
            if (i >= 0 && (doc.m_dSeriesAverage < doc.m_dSessionRecord[i] || doc.m_dSessionRecord[i] == 0.0)) {
                doc.m_dSessionRecord[i] = doc.m_dSeriesAverage;
                sessionRecord = true;
                totalRecord = doc.m_dSeriesAverage < doc.m_dTotalRecord[i] || doc.m_dTotalRecord[i] == 0.0;
            }
            // Sets m_bSeriesComplete, so the block for a complete series further down also runs in
            // this same pass and repeats the average and hint.
            ShowNextGameHint();
            m_platform.sound.Beep(kSeriesBeepHz, kSeriesBeepMs);
            // The smallest element of an empty vector would be end(), which must not be
            // dereferenced. "total" is tested first because here a total record is also a session
            // record.
            if (const auto mode = ModeOfLetter(doc.m_chMode); mode && !m_seriesTimes.empty())
                m_markers.SeriesEnded(*mode, doc.m_dSeriesAverage,
                                      *std::min_element(m_seriesTimes.begin(), m_seriesTimes.end()),
                                      totalRecord ? "total" : sessionRecord ? "session" : "none");
        }
    }

    // A participant in a protocol sees the records only where it asks for them.
    if (m_study.Feedback())
        ShowRecords();
    if (doc.m_bSeriesComplete) {  // every repaint of a complete series shows all of it
        ShowSeriesAverage();
        ShowNextGameHint();
    }
    if (m_bAnswerToLog)  // drawn: now it goes to the history
        LogAnswer(seriesEnded, sessionRecord, totalRecord);
    // Cleared after LogAnswer, whose AttemptVerdict reads them; cleared earlier, a mistake would
    // be stored as a normal reaction.
    doc.m_bPassive = false;
    doc.m_bFalseStart = false;
    doc.m_bMistake = false;
}

void CVeskView::ShowModeTitle()
{
    const CVeskDoc& doc = GetDocument();
    const int i = ModeIndex(doc.m_chMode);
    if (i >= 0)
        DrawTextAt(doc.m_nRightX, doc.m_nTitleY, ChooseText(doc.m_chLanguage, kModeTitle[i]));
}

void CVeskView::ShowSeriesList()
{
    CVeskDoc& doc = GetDocument();
    // The same conditions as for counting in ShowResults; if the two differ, the printed times no
    // longer match the count.
    if (!doc.m_bSeriesComplete && doc.m_nReaction > 0 && !doc.m_bPassive && !doc.m_bMistake &&
        !doc.m_bFalseStart) {
        // The count is still that of the attempts before this one.
        const auto end = std::to_chars(doc.m_szNumber, doc.m_szNumber + sizeof doc.m_szNumber - 1, doc.m_nReaction).ptr;
        *end = '\0';
        // Five times go to the upper line, the rest to the lower. In a series of 10, a count of 4
        // puts the fifth time above; a count of 9 gives 9 + 1 == 10, so the tenth ends with a full
        // stop.
        if (doc.m_dSeriesCount < 5.0) {
            doc.m_strSeriesList += doc.m_szNumber;
            doc.m_strSeriesList += ", ";
        } else {
            doc.m_strSeriesList2 += doc.m_szNumber;
            doc.m_strSeriesList2 += doc.m_dSeriesCount + 1.0 == doc.m_dSeriesLength ? "." : ", ";
        }
    }
    if (!doc.m_strSeriesList.empty()) {
        doc.m_strSeriesLabel = ChooseText(doc.m_chLanguage, kSeriesLabel);
        DrawTextAt(doc.m_nRightX, doc.m_nSeriesY, doc.m_strSeriesLabel + doc.m_strSeriesList);
        DrawTextAt(doc.m_nRightX, doc.m_nSeries2Y, doc.m_strSeriesList2);
    }
}

// Divides by the planned length, not the count, so it fits a full series: a sum of 2450 over 10
// gives 245.0. ShowResults compares the stored average with the records, so this must run before
// that.
void CVeskView::ShowSeriesAverage()
{
    CVeskDoc& doc = GetDocument();
    doc.m_dSeriesAverage = doc.m_dSeriesSum / doc.m_dSeriesLength;
    doc.m_strAverageLine = Format(ChooseText(doc.m_chLanguage, kAverageText), doc.m_dSeriesAverage);
    DrawTextAt(doc.m_nRightX, doc.m_nAverageY, doc.m_strAverageLine);
}

// A record of 0.0 counts as not set and its line is left out; a negative index must not reach the
// arrays.
void CVeskView::ShowRecords()
{
    const CVeskDoc& doc = GetDocument();
    const int i = ModeIndex(doc.m_chMode);
    if (i < 0)
        return;
    if (doc.m_dSessionRecord[i] > 0.0)
        DrawTextAt(doc.m_nRightX, doc.m_nSessionRecordY,
                   Format(ChooseText(doc.m_chLanguage, kSessionRecordText), doc.m_dSessionRecord[i]));
    if (doc.m_dTotalRecord[i] > 0.0)
        DrawTextAt(doc.m_nRightX, doc.m_nTotalRecordY,
                   Format(ChooseText(doc.m_chLanguage, kTotalRecordText), doc.m_dTotalRecord[i]));
}

// Does more than draw: it marks the series complete, which stops ShowResults and ShowSeriesList
// from adding attempts. In an active study one hint replaces both the [Enter] and [Esc] lines.
void CVeskView::ShowNextGameHint()
{
    CVeskDoc& doc = GetDocument();
    if (m_study.Active()) {
        DrawTextAt(doc.m_nRightX, doc.m_nEnterHintY, ChooseText(doc.m_chLanguage, kGoOnOrEndHint));
    } else {
        DrawTextAt(doc.m_nRightX, doc.m_nEnterHintY, ChooseText(doc.m_chLanguage, kEnterHint));
        ShowIndexPageHint();
    }
    doc.m_bSeriesComplete = true;
}

void CVeskView::ShowIndexPageHint()
{
    const CVeskDoc& doc = GetDocument();
    DrawTextAt(doc.m_nRightX, doc.m_nEscHintY, ChooseText(doc.m_chLanguage, kEscHint));
}
