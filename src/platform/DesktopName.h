// Which desktop the program's window is on, by the names a person knows it by:
// said with every session kept in the history, since how exactly a time can be
// taken depends on it.
#pragma once

#include <string>

struct DesktopName {
    std::string system;      // "X11", "Wayland", "Windows" or "Wine"
    std::string compositor;  // what composes the screen, by its own name; empty where nothing does
};

// Asked of the window system, which is open (wx/, win32/).
DesktopName DescribeDesktop();
