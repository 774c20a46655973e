// The window's text as a screen reader is told it: what shows, in reading order,
// and what the latest paint changed.
#include <gtest/gtest.h>

#include "platform/ScreenText.h"

namespace {

// 8 by 16 pixels a character.
Rect At(int x, int y, const std::string& text)
{
    return {x, y, x + 8 * static_cast<int>(text.size()), y + 16};
}

void Draw(ScreenText& screen, int x, int y, const std::string& text)
{
    screen.Add(At(x, y, text), text);
}

}  // namespace

TEST(ScreenText, ReadsWhatShowsInOrderAndTellsWhatChanged)
{
    ScreenText screen;
    screen.BeginPaint();
    Draw(screen, 230, 20, "Mode A: finding reaction.");
    Draw(screen, 30, 190, "2340 ms delay.");
    Draw(screen, 30, 170, "   STARTED...");
    Draw(screen, 30, 20, "Series:");
    EXPECT_EQ(screen.Read(), "Series: Mode A: finding reaction.\nSTARTED...\n2340 ms delay.");

    // The next paint writes the verdict where "STARTED..." stood, and draws the square.
    screen.BeginPaint();
    Draw(screen, 30, 170, "312 ms REACTION.");
    screen.Erase({30, 40, 120, 130});
    EXPECT_EQ(screen.Read(), "Series: Mode A: finding reaction.\n312 ms REACTION.\n2340 ms delay.");
    EXPECT_EQ(screen.Added(), "312 ms REACTION.");

    // A page cleared whole, and a paint that draws only blanks.
    screen.BeginPaint();
    screen.Erase({0, 0, 558, 285});
    Draw(screen, 30, 170, "      ");
    EXPECT_EQ(screen.Read(), "");
    EXPECT_EQ(screen.Added(), "");
}

// What readers are told paint by paint: the page whole, then only what is new, even
// when a page is drawn again whole after the square took the window alone.
TEST(ScreenText, TellsReadersOnlyWhatIsNew)
{
    ScreenText screen;
    auto paint = [&](std::vector<std::pair<int, std::string>> lines) {
        screen.BeginPaint();
        screen.Erase({0, 0, 558, 285});
        for (const auto& [y, text] : lines)
            Draw(screen, 30, y, text);
        return screen.TakeNews();
    };
    struct Step {
        std::vector<std::pair<int, std::string>> lines;
        bool told;
        std::string name, description;
    };
    const Step steps[] = {
        {{{20, "Mode A: finding reaction."}, {170, "STARTED..."}}, true, "Mode A: finding reaction.\nSTARTED...",
         "Mode A: finding reaction.\nSTARTED..."},
        {{{20, "Mode A: finding reaction."}, {170, "STARTED..."}}, false, "", ""},  // the same again
        {{}, true, "Mode A: finding reaction.\nSTARTED...", ""},                  // the square alone
        {{{20, "Mode A: finding reaction."}, {170, "312 ms REACTION."}}, true, "312 ms REACTION.",
         "Mode A: finding reaction.\n312 ms REACTION."},
        // A line taken away: nothing new, so the page's first line.
        {{{20, "Mode A: finding reaction."}}, true, "Mode A: finding reaction.", "Mode A: finding reaction."},
    };
    int index = 0;
    for (const Step& step : steps) {
        const auto news = paint(step.lines);
        ASSERT_EQ(news.has_value(), step.told) << "step " << index;
        if (news) {
            EXPECT_EQ(news->name, step.name) << "step " << index;
            EXPECT_EQ(news->description, step.description) << "step " << index;
        }
        ++index;
    }
}
