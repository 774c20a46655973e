// A study's protocol played through on the real window by real keys, as a lab hands
// a participant one command: the steps in order, what each kept in the history, a
// session the history holds asked about, and Esc ending a session early.
#include <fstream>

#include "ProgramTest.h"

namespace {

const char* const kProtocol = R"(name = "Short battery"

[[step]]
type = "instructions"
text.en = "Welcome. You will rate your sleepiness, do a short vigilance test and a series of mode B."

[[step]]
type = "rating"
scale = "kss"

[[step]]
type = "pvt-b"

[[step]]
type = "series"
mode = "B"
count = 1
)";

class StudyProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        std::ofstream(dir / "battery.toml") << kProtocol;
    }
    // The view, once the window has stopped moving, given the keys (the pointer over
    // it: with no window manager the focus follows the pointer).
    std::optional<ProgramWindow> ViewGivenTheKeys()
    {
        std::optional<ProgramWindow> view, before;
        if (!WaitUntil([&] {
                before = view;
                const auto w = Window();
                view = w ? FindViewIn(*w) : std::nullopt;
                WaitUntil([] { return false; }, 300);
                return view && before && view->y == before->y && view->height == before->height;
            }, 15000))
            return std::nullopt;
        MovePointer(display, view->x + view->width / 2, view->y + view->height - 20);
        return view;
    }
    static void Pause(int ms) { WaitUntil([] { return false; }, ms); }
    std::unique_ptr<history::SqliteHistory> Kept()
    {
        history::Problem problem;
        return history::SqliteHistory::OpenForReading((dir / history::kDatabaseName).string(), &problem);
    }
};

}  // namespace

TEST_F(StudyProgramTest, AShortProtocolIsPlayedThroughStepByStep)
{
    program = Spawn(dir, display,
                    {Program(), "--protocol", "battery.toml", "--participant", "07", "--session", "1", nullptr},
                    {"KBR_DORIN_TEST_PVT_MS=6000"});
    const auto view = ViewGivenTheKeys();
    ASSERT_TRUE(view) << ScreenSavedTo("study-window.png");
    auto pixels = [&](std::uint32_t rgb) {
        return PixelsOfColour(display, view->x, view->y, view->width, view->height, rgb);
    };
    // The instructions, then the sleepiness rating: 7, confirmed.
    Pause(500);
    EXPECT_EQ(pixels(0xFF0000) + pixels(0x00FF00), 0) << "no stimulus on the instructions" << ScreenSavedTo("study-1.png");
    PressKeysym(XK_space);
    Pause(300);
    PressKeysym(XK_7);
    PressKeysym(XK_Return);
    // The PVT-B, shortened to 6 s: what it asks, no counter until a key starts it.
    EXPECT_FALSE(WaitUntil([&] { return pixels(0xFF0000) > 0; }, 4500)) << "a counter before the start"
                                                                       << ScreenSavedTo("study-pvt-offered.png");
    PressKeysym(XK_space);
    const auto pvtStart = std::chrono::steady_clock::now();
    int responses = 0;
    // Every counter answered: those of the 6 s, and one that came at their very end
    // (the test ends only with no counter on the screen).
    for (;;) {
        const bool timeLeft = std::chrono::steady_clock::now() - pvtStart < std::chrono::milliseconds(6000);
        if (!WaitUntil([&] { return pixels(0xFF0000) > 100; }, timeLeft ? 500 : 1500)) {
            if (timeLeft)
                continue;
            break;
        }
        Pause(150);  // a person's reaction
        PressKeysym(XK_space);
        ++responses;
        ASSERT_TRUE(WaitUntil([&] { return pixels(0xFF0000) == 0; }, 3000)) << ScreenSavedTo("study-pvt.png");
    }
    ASSERT_GE(responses, 1) << "a counter comes every 1-4 s";
    PressKeysym(XK_space);  // the series' step
    Pause(300);
    PressKeysym(XK_space);  // its start
    // Mode B: red answered, green let pass, until the ten reactions of the series.
    const int squareX = view->x + 70, squareY = view->y + 70;
    int reactions = 0;
    while (reactions < 10) {
        int red = 0, green = 0;
        ASSERT_TRUE(WaitUntil([&] {
            red = PixelsOfColour(display, squareX, squareY, 8, 8, 0xFF0000);
            green = PixelsOfColour(display, squareX, squareY, 8, 8, 0x00FF00);
            return red + green > 0;
        }, 15000)) << "square after " << reactions << " reactions" << ScreenSavedTo("study-series.png");
        if (red > 0) {
            Pause(150);
            PressKeysym(XK_space);
            ++reactions;
        }
        ASSERT_TRUE(WaitUntil([&] {
            return PixelsOfColour(display, squareX, squareY, 8, 8, red > 0 ? 0xFF0000 : 0x00FF00) == 0;
        }, 5000));
    }
    Pause(500);
    PressKeysym(XK_space);  // past the series' result: the session is over
    Pause(500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));

    const auto log = Kept();
    ASSERT_TRUE(log);
    std::vector<history::KeptSession> sessions;
    ASSERT_TRUE(log->ReadSessions(&sessions));
    ASSERT_EQ(sessions.size(), 1u);
    const history::Session& session = sessions[0].session;
    EXPECT_EQ(session.participant + "/" + session.label + "/" + session.protocol, "07/1/Short battery");
    EXPECT_FALSE(sessions[0].endedEarly) << "played to its last step";
    std::vector<history::KeptRating> ratings;
    ASSERT_TRUE(log->ReadRatings(&ratings));
    ASSERT_EQ(ratings.size(), 1u);
    EXPECT_EQ(ratings[0].rating.name, "kss");
    EXPECT_EQ(ratings[0].rating.value, 7);
    EXPECT_EQ(ratings[0].session, session.id);
    int pvtResponses = 0, modeB = 0;
    std::set<std::int64_t> bSeries;
    ASSERT_TRUE(log->ForEachAnswer([&](const history::StoredAnswer& row) {
        EXPECT_EQ(row.session.id, session.id);
        if (row.answer.mode == Mode::Pvt) {
            EXPECT_EQ(row.answer.test, "PVT-B");
            EXPECT_FALSE(row.answer.practice) << "the step has no practice minute";
            pvtResponses += row.answer.verdict != history::Verdict::FalseStart ? 1 : 0;
        } else {
            EXPECT_EQ(row.answer.mode, Mode::B) << "only the protocol's mode was played";
            modeB += row.answer.verdict == history::Verdict::Reaction ? 1 : 0;
            bSeries.insert(row.series);
        }
        return true;
    }));
    EXPECT_EQ(pvtResponses, responses);
    EXPECT_EQ(modeB, 10);
    EXPECT_EQ(bSeries.size(), 1u);
    EXPECT_NE(*bSeries.begin(), 0) << "kept as a complete series";
}

// The history holds participant 07's session 1: the run asks, and goes on as
// session 2 or stops without keeping anything; Esc on any step asks whether to
// end the session, which is then kept, marked as ended early. A faulty protocol
// starts nothing.
TEST_F(StudyProgramTest, AHeldSessionIsAskedAboutAndEscEndsTheSessionEarly)
{
    {
        history::Problem problem;
        auto log = history::SqliteHistory::OpenForWriting((dir / history::kDatabaseName).string(), &problem);
        ASSERT_TRUE(log);
        log->BeginSession({0, "X11", "", "07", "1", "Short battery", 0});
        ASSERT_EQ(log->EndSession(false, 1'796'911'402'123, 0), history::Problem::None);
    }
    std::ofstream(dir / "faulty.toml") << "name = \"x\"\n\n[[step]]\ntype = \"series\"\nmode = \"B\"\ncount = 0\n";
    const std::string faulty = "cd '" + dir.string() + "' && '" + Program() +
                               "' --protocol faulty.toml --participant 07 2> said.txt";
    const int status = std::system(faulty.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_EQ(Read(dir / "said.txt"),
              "kbr_dorin: faulty.toml, line 6: count must be a whole number from 1 to 20\n");

    const std::vector<const char*> run = {Program(), "--protocol", "battery.toml", "--participant", "07",
                                          "--session", "1", nullptr};
    // Stopped at the question: nothing kept.
    program = Spawn(dir, display, run);
    ASSERT_TRUE(ViewGivenTheKeys()) << ScreenSavedTo("study-window.png");
    Pause(500);
    PressKeysym(XK_Escape);
    PressKeysym(XK_space);  // nothing happens any more
    Pause(500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));
    // Gone on as session 2, ended at the rating.
    program = Spawn(dir, display, run);
    ASSERT_TRUE(ViewGivenTheKeys()) << ScreenSavedTo("study-window.png");
    Pause(500);
    PressKeysym(XK_Return);  // as session 2
    Pause(300);
    PressKeysym(XK_space);   // past the instructions
    Pause(300);
    PressKeysym(XK_Escape);  // at the rating: end the session?
    Pause(300);
    PressKeysym(XK_space);   // no: the rating again
    Pause(300);
    PressKeysym(XK_Escape);
    Pause(300);
    PressKeysym(XK_Return);  // yes
    Pause(500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));

    const auto log = Kept();
    ASSERT_TRUE(log);
    std::vector<history::KeptSession> sessions;
    ASSERT_TRUE(log->ReadSessions(&sessions));
    ASSERT_EQ(sessions.size(), 2u) << "the stopped run kept nothing";
    EXPECT_EQ(sessions[0].session.label, "1");
    EXPECT_FALSE(sessions[0].endedEarly) << "the session held is left as it was";
    EXPECT_EQ(sessions[1].session.participant + "/" + sessions[1].session.label, "07/2");
    EXPECT_TRUE(sessions[1].endedEarly);
    std::vector<history::KeptRating> ratings;
    ASSERT_TRUE(log->ReadRatings(&ratings));
    EXPECT_TRUE(ratings.empty());
}

// A protocol started without the participant's label asks for it in the window,
// with the session's label and what the protocol asks of the participant (a typed
// value, a level chosen by its digit); a session the history holds is asked about
// once the labels are typed; closing the window at the first step keeps the
// session, marked as ended early.
TEST_F(StudyProgramTest, TheLabelsAndTheProtocolsQuestionsAreAskedInTheWindow)
{
    std::ofstream(dir / "asks.toml") << "name = \"Asks\"\n\n[[column]]\nname = \"age\"\ndescription = \"Age in years\"\n\n"
                                        "[[column]]\nname = \"sex\"\ndescription = \"Sex\"\nlevels = [\"F\", \"M\"]\n\n"
                                        "[[step]]\ntype = \"instructions\"\ntext.en = \"Welcome.\"\n";
    {
        history::Problem problem;
        auto log = history::SqliteHistory::OpenForWriting((dir / history::kDatabaseName).string(), &problem);
        ASSERT_TRUE(log);
        log->BeginSession({0, "X11", "", "P9", "1", "Asks", 0});
        ASSERT_EQ(log->EndSession(false, 1'796'911'402'123, 0), history::Problem::None);
    }
    program = Spawn(dir, display, {Program(), "--protocol", "asks.toml", nullptr});
    ASSERT_TRUE(ViewGivenTheKeys()) << ScreenSavedTo("study-window.png");
    Pause(500);
    for (const unsigned long key : {XK_p, XK_9, XK_Return,  // the participant
                                    XK_1, XK_Return,         // the session: held already
                                    XK_Return,               // go on as session 2
                                    XK_3, XK_5, XK_BackSpace, XK_4, XK_Return,  // age 34
                                    XK_3, XK_2, XK_Return}) {                  // sex: no third level; M
        PressKeysym(key);
        Pause(100);
    }
    Pause(500);
    ::kill(program, SIGTERM);
    EXPECT_TRUE(EndedCleanly(End()));

    const auto log = Kept();
    ASSERT_TRUE(log);
    std::vector<history::KeptSession> sessions;
    ASSERT_TRUE(log->ReadSessions(&sessions));
    ASSERT_EQ(sessions.size(), 2u);
    const history::Session& asked = sessions[1].session;
    EXPECT_EQ(asked.participant + "/" + asked.label + "/" + asked.protocol, "P9/2/Asks");
    EXPECT_EQ(asked.values, (std::vector<history::ParticipantValue>{{"age", "34", "Age in years"}, {"sex", "M", "Sex"}}));
    EXPECT_TRUE(sessions[1].endedEarly) << "closed at its first step";
}
