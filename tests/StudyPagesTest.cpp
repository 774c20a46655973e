// A participant's pages in a protocol, as the view draws them: in the session's
// language, with one romanisation of Russian throughout, and the series' and the
// PVT's results without records or scores unless the protocol asks for them.
#include <gtest/gtest.h>

#include <set>

#include "support/Session.h"

namespace {

study::Step SeriesStep(bool feedback)
{
    study::Step step;
    step.kind = study::StepKind::Series;
    step.mode = Mode::A;
    step.series = 1;
    step.feedback = feedback;
    return step;
}

study::Plan PlanOf(std::vector<study::Step> steps)
{
    study::Plan plan;
    plan.protocol = "Morning battery";
    plan.participant = "07";
    plan.steps = std::move(steps);
    return plan;
}

void PlaySeries(Session& s)
{
    for (int i = 0; i < 10; ++i)
        s.AnswerWithReaction(250 + 10 * i);
}

std::set<std::string> Texts(const Session& s)
{
    std::set<std::string> texts;
    for (const auto& t : s.sim.screen.texts)
        texts.insert(t.text);
    return texts;
}

}  // namespace

// The series' result page in a protocol: the times and the average always; the
// records only where the step asks; the hint of the protocol (any key goes on, Esc
// asks to end), never the index page's. Outside a protocol, as always.
TEST(StudyPages, ASeriesResultShowsTheRecordsOnlyWhereTheProtocolAsks)
{
    const struct {
        const char* what;
        bool inProtocol, feedback;
        bool records;
        const char* hint;
    } rows[] = {
        {"a protocol's series", true, false, false, "Any key - go on.  [Esc] - end the session."},
        {"a protocol's series with feedback", true, true, true, "Any key - go on.  [Esc] - end the session."},
        {"a series played alone", false, false, true, "[Enter] - next game."},
    };
    for (const auto& row : rows) {
        Session s;
        s.Open();
        if (row.inProtocol) {
            s.view.BeginStudy(PlanOf({SeriesStep(row.feedback), SeriesStep(false)}), {});
            s.Repaint();
            ASSERT_TRUE(s.Shows("Mode A: 1 series of 10. Any key - start.")) << row.what;
            s.Press(key::Space);
        } else {
            s.Press(key::A);
        }
        PlaySeries(s);
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(s.Shows("295.0 ms - average in series of 10 attempts."));
        EXPECT_TRUE(s.Shows("Series: 250, 260, 270, 280, 290, "));
        EXPECT_EQ(s.Shows("295.0 ms - session record."), row.records);
        EXPECT_TRUE(s.Shows(row.hint));
        EXPECT_EQ(s.Shows("[Esc] - index page."), !row.inProtocol);
        EXPECT_EQ(s.Shows("[Enter] - next game."), !row.inProtocol);
    }
}

// The PVT's end in a protocol: its scores (the lapses among them) only where the
// step asks for them.
TEST(StudyPages, APvtsScoresAreShownOnlyWhereTheProtocolAsks)
{
    for (const bool feedback : {false, true}) {
        Session s;
        s.view.SetPvtTestMs(3000);
        s.Open();
        study::Step pvt;
        pvt.kind = study::StepKind::Pvt;
        pvt.test = pvt::Test::PvtB;
        pvt.feedback = feedback;
        s.view.BeginStudy(PlanOf({pvt, SeriesStep(false)}), {});
        s.Repaint();
        s.Press(key::Space);  // the test starts
        for (int i = 0; i < 600 && !s.Shows("Any key - go on.  [Esc] - end the session."); ++i)
            s.Wait(100);
        SCOPED_TRACE(feedback ? "with feedback" : "without");
        ASSERT_TRUE(s.Shows("Any key - go on.  [Esc] - end the session."));
        EXPECT_EQ(s.Shows("PVT-B: the test is over."), !feedback);
        EXPECT_EQ(s.Shows("PVT-B: results."), feedback);
        bool lapses = false;
        for (const std::string& text : Texts(s))
            lapses |= text.rfind("Lapses", 0) == 0;
        EXPECT_EQ(lapses, feedback);
    }
}

// Each page of a protocol in each language: a table of page and language against
// the words shown; Russian in the one romanisation (ы as q, ч as tc, ш as c, ж as
// j), never the other's sh, ch, zh or ja.
TEST(StudyPages, EachPageIsInTheSessionsLanguage)
{
    study::Step kss;
    kss.kind = study::StepKind::Rating;
    kss.name = "kss";
    study::Step pause;
    pause.kind = study::StepKind::Pause;
    pause.seconds = 1;
    const struct {
        char language;
        const char* rating;
        const char* series;
        const char* pauseOver;
        const char* result;
        const char* over;
    } rows[] = {
        {'E', "How sleepy have you felt in the last 10 minutes?", "Mode A: 1 series of 10. Any key - start.",
         "The pause is over. Any key - go on.", "Any key - go on.  [Esc] - end the session.",
         "The session is over. Thank you!"},
        {'R', "Naskol'ko sonlivqm vq tcuvstvovali sebya poslednie 10 minut?",
         "Rejqm A: seriy po 10 - 1. Liubaya klavica - start.", "Pauza okontcena. Liubaya klavica - dal'ce.",
         "Liubaya klavica - dal'ce.  [Esc] - zakontcit' seans.", "Seans okontcen. Spasibo!"},
        {'L', "Kaip mieguistai jautėtės per paskutines 10 minučių?",
         "Režimas A: serijų po 10 - 1. Bet kuris klavišas - pradėti.",
         "Pertrauka baigėsi. Bet kuris klavišas - toliau.", "Bet kuris klavišas - toliau.  [Esc] - baigti sesiją.",
         "Sesija baigta. Ačiū!"},
        {'T', "Kaip mieguistai jautetes per paskutines 10 minuciu?",
         "Rezimas A: seriju po 10 - 1. Bet kuris klavisas - pradeti.",
         "Pertrauka baigesi. Bet kuris klavisas - toliau.", "Bet kuris klavisas - toliau.  [Esc] - baigti sesija.",
         "Sesija baigta. Aciu!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(1, row.language));
        Session s;
        s.doc.m_chLanguage = row.language;
        s.Open();
        s.view.BeginStudy(PlanOf({kss, SeriesStep(false), pause}), {});
        std::set<std::string> seen;
        auto look = [&] {
            s.Repaint();
            const auto texts = Texts(s);
            seen.insert(texts.begin(), texts.end());
        };
        look();
        EXPECT_TRUE(s.Shows(row.rating));
        if (row.language == 'L') {
            EXPECT_TRUE(s.Shows("   9 - labai mieguistas (-a), didelėmis pastangomis kovoju su miegu"))
                << "both forms of the published words";
        }
        s.Press(0x35);  // 5
        s.Press(key::Enter);
        look();
        EXPECT_TRUE(s.Shows(row.series));
        s.Press(key::Space);
        PlaySeries(s);
        look();
        EXPECT_TRUE(s.Shows(row.result));
        s.Press(key::Space);
        s.Wait(1500);
        look();
        EXPECT_TRUE(s.Shows(row.pauseOver));
        s.Press(key::Space);
        look();
        EXPECT_TRUE(s.Shows(row.over));
        if (row.language == 'R') {
            for (const std::string& text : seen)
                for (const char* other : {"sh", "ch", "zh", "ja", "ju"})
                    EXPECT_EQ(text.find(other), std::string::npos) << "'" << other << "' in: " << text;
        }
    }
}
