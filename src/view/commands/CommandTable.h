// The menu and the toolbar, one table for every shell: what each command is called
// in the menu (with its access key), its picture on the toolbar (the name of its
// SVG in src/resources) and its tooltip.
#pragma once

#include <string_view>

#include "view/commands/CommandIds.h"

namespace cmd {

struct Tool {
    int command;  // 0: none
    const char* picture;
    const char* tooltip;
};

// Four groups, a separator between each two.
inline constexpr Tool kToolbar[][4] = {
    {{kToolIndexPage, "index", "Index page and explanation."}},
    {{kToolModeA, "mode_a", "Mode A."},
     {kToolModeB, "mode_b", "Mode B."},
     {kToolModeC, "mode_c", "Mode C."},
     {kToolPvt, "pvt", "PVT: psychomotor vigilance test, 3 or 10 minutes."}},
    {{kToolEnglish, "lang_english", "English."},
     {kToolRussian, "lang_russian", "Russian (latin letters, phonetic)."},
     {kToolLithuanian, "lang_lithuanian", "Lithuanian."},
     {kToolLithuanianLatin, "lang_lithuanian_latin", "Lithuanian (latin letters)."}},
    {{kToolAbout, "about", "About program."},
     {kToolValidation, "validation", "Check if somebodies result is true."},
     {kToolHistory, "history", "History of your answers, charts and export."}},
};

enum class Kind { Item, CheckItem, Submenu };

// The menu bar's menus and their items in order; a submenu holds the entries
// after it one level deeper.
struct MenuEntry {
    int level;  // 0: a menu of the bar
    Kind kind;
    int command;  // 0 for a submenu
    const char* text;
};

inline constexpr MenuEntry kMenu[] = {
    {0, Kind::Submenu, 0, "&Menu"},
    {1, Kind::CheckItem, kViewToolbar, "&Toolbar show/hide"},
    {1, Kind::Item, kMenuIndexPage, "&Index (explanation) page"},
    {1, Kind::Submenu, 0, "&Mode..."},
    {2, Kind::Item, kMenuModeA, "&A"},
    {2, Kind::Item, kMenuModeB, "&B"},
    {2, Kind::Item, kMenuModeC, "&C"},
    {2, Kind::Item, kMenuPvt, "&PVT (vigilance test)"},
    {1, Kind::Submenu, 0, "&Language..."},
    {2, Kind::Item, kMenuEnglish, "&English"},
    {2, Kind::Item, kMenuRussian, "&Russian (latin letters, phonetic)"},
    {2, Kind::Item, kMenuLithuanian, "&Lithuanian"},
    {2, Kind::Item, kMenuLithuanianLatin, "Li&thuanian (latin letters)"},
    {1, Kind::Item, kMenuValidation, "&Validation  [dialog box]"},
    {1, Kind::Item, kMenuAbout, "&About program  [dialog box]"},
    {1, Kind::Item, kMenuHistory, "&History  [window]"},
    {1, Kind::CheckItem, kMenuLslMarkers, "Lab &recorder markers (LSL)"},
    {1, Kind::Item, kAppExit, "E&xit (close program)"},
};

// The tooltip of a toolbar command; empty for any other.
constexpr std::string_view TooltipOf(int command)
{
    for (const auto& group : kToolbar)
        for (const Tool& tool : group)
            if (tool.command != 0 && tool.command == command)
                return tool.tooltip;
    return {};
}

}  // namespace cmd
