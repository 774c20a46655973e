// The measures of reaction times against values worked out by hand.
#include <gtest/gtest.h>

#include "history/measures/Measures.h"

using namespace history;
using namespace history::measures;

namespace {

Answer Of(Mode mode, const char* colour, Verdict verdict, double ms)
{
    Answer a;
    a.mode = mode;
    a.colour = colour;
    a.verdict = verdict;
    a.rawMs = ms < 0 ? -1 : static_cast<int>(ms);
    a.rawUs = ms < 0 ? -1 : static_cast<std::int64_t>(ms * 1000);
    return a;
}

}  // namespace

// Six reactions, 90 to 520 ms, a false start and an answer of another mode:
// sorted 90 200 250 260 300 520; mean 1620 / 6 = 270; squared deviations
// 32400 + 4900 + 400 + 100 + 900 + 62500 = 101200, over 5: sd = sqrt(20240);
// p10 at rank 0.5 (between 90 and 200), p90 at rank 4.5 (between 300 and 520).
TEST(Measures, TheTimesSpreadAndTheirOutliersAreCountedAsByHand)
{
    const std::vector<Answer> answers = {
        Of(Mode::A, "black", Verdict::Reaction, 250),   Of(Mode::A, "black", Verdict::Reaction, 300),
        Of(Mode::A, "black", Verdict::Reaction, 200),   Of(Mode::A, "black", Verdict::Reaction, 90),
        Of(Mode::A, "black", Verdict::Reaction, 520),   Of(Mode::A, "black", Verdict::Reaction, 260),
        Of(Mode::A, "", Verdict::FalseStart, -1),       Of(Mode::B, "red", Verdict::Reaction, 999),
    };
    const Measures m = Measure(Mode::A, answers);
    EXPECT_EQ(m.times.count, 6);
    EXPECT_DOUBLE_EQ(m.times.median, 255.0);
    EXPECT_DOUBLE_EQ(m.times.mean, 270.0);
    EXPECT_NEAR(m.times.sd, 142.2673539, 1e-6);
    EXPECT_NEAR(m.times.cv, 142.2673539 / 270.0, 1e-8);
    EXPECT_DOUBLE_EQ(m.times.fastest, 90.0);
    EXPECT_DOUBLE_EQ(m.times.p10, 145.0);
    EXPECT_DOUBLE_EQ(m.times.p90, 410.0);
    EXPECT_EQ(m.times.anticipations, 1);
    EXPECT_EQ(m.times.slow, 1) << "500 ms or slower";
    EXPECT_EQ(m.falseStarts, 1);
    EXPECT_EQ(m.answers, 7) << "of mode A";
    EXPECT_EQ(m.errors, 1) << "the false start";
    // Fractions of a millisecond are kept where they were stamped.
    EXPECT_DOUBLE_EQ(Measure(Mode::A, {Of(Mode::A, "black", Verdict::Reaction, 250.437)}).times.median, 250.437);
    EXPECT_EQ(Measure(Mode::C, answers).times.count, 0) << "nothing of mode C";
}

// Go/no-go: every red square answered (a hit rate of 1, taken as 1 - 1/(2*3)),
// one green of four answered (0.25): d' = z(5/6) - z(1/4) = 0.967421566 + 0.674489750.
TEST(Measures, GoNoGoCountsEachKindOfErrorAndItsSensitivity)
{
    const std::vector<Answer> answers = {
        Of(Mode::B, "red", Verdict::Reaction, 300),   Of(Mode::B, "red", Verdict::Reaction, 340),
        Of(Mode::B, "red", Verdict::Reaction, 320),   Of(Mode::B, "green", Verdict::Mistake, 280),
        Of(Mode::B, "green", Verdict::Withheld, -1),  Of(Mode::B, "green", Verdict::Withheld, -1),
        Of(Mode::B, "green", Verdict::Withheld, -1),
    };
    EXPECT_EQ(Measure(Mode::B, answers).errors, 1) << "the commission";
    const GoNoGo g = Measure(Mode::B, answers).goNoGo;
    EXPECT_EQ(g.hits, 3);
    EXPECT_EQ(g.omissions, 0);
    EXPECT_EQ(g.commissions, 1);
    EXPECT_EQ(g.correctRejections, 3);
    EXPECT_DOUBLE_EQ(g.hitRate, 1.0);
    EXPECT_DOUBLE_EQ(g.falseAlarmRate, 0.25);
    ASSERT_TRUE(g.dPrime);
    EXPECT_NEAR(*g.dPrime, 1.6419113163, 1e-9);
    EXPECT_DOUBLE_EQ(g.hitTimes.median, 320.0);
    // Without green squares there is nothing to set the hits against.
    EXPECT_FALSE(Measure(Mode::B, {answers[0], answers[1]}).goNoGo.dPrime);
}

// Two-choice: 3 correct of 5 (accuracy 0.6), median correct 310 ms: inverse
// efficiency 310 / 0.6; the errors' median between 280 and 290; by hand.
TEST(Measures, ChoiceTasksSayAccuracyTimesByHandAndInverseEfficiency)
{
    const std::vector<Answer> answers = {
        Of(Mode::C, "yellow", Verdict::Reaction, 300), Of(Mode::C, "yellow", Verdict::Reaction, 310),
        Of(Mode::C, "blue", Verdict::Reaction, 350),   Of(Mode::C, "yellow", Verdict::Mistake, 280),
        Of(Mode::C, "blue", Verdict::Mistake, 290),
    };
    EXPECT_EQ(Measure(Mode::C, answers).errors, 2);
    const Choice c = Measure(Mode::C, answers).choice;
    EXPECT_EQ(c.correct, 3);
    EXPECT_EQ(c.errors, 2);
    EXPECT_DOUBLE_EQ(c.accuracy, 0.6);
    EXPECT_DOUBLE_EQ(c.correctTimes.median, 310.0);
    EXPECT_DOUBLE_EQ(c.errorTimes.median, 285.0);
    EXPECT_DOUBLE_EQ(c.leftCorrectTimes.median, 305.0);
    EXPECT_DOUBLE_EQ(c.rightCorrectTimes.median, 350.0);
    EXPECT_EQ(c.leftErrors, 1);
    EXPECT_EQ(c.rightErrors, 1);
    ASSERT_TRUE(c.inverseEfficiency);
    EXPECT_NEAR(*c.inverseEfficiency, 310.0 / 0.6, 1e-9);
    EXPECT_FALSE(Measure(Mode::C, {answers[3]}).choice.inverseEfficiency) << "no correct answer";
}

TEST(Measures, TheNormalQuantileIsAccurateOverItsRange)
{
    const struct {
        double p, z;
    } known[] = {{0.5, 0.0}, {0.975, 1.959963984540054}, {0.01, -2.326347874040841},
                 {0.999, 3.090232306167814}, {1e-6, -4.753424308822899}, {0.25, -0.6744897501960817}};
    for (const auto& k : known)
        EXPECT_NEAR(NormalQuantile(k.p), k.z, 1e-12) << k.p;
}
