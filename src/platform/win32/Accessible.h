// What a screen reader is told of a window that draws its own content, through
// Microsoft Active Accessibility: the window's client object keeps the system's
// own (role, place, focus, parent) and answers its name (what just changed, which
// is spoken) and its description (all the window shows) from these texts.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

struct AccessibleTexts {
    std::wstring name;
    std::wstring description;
};

// The answer to WM_GETOBJECT for the window's client object (0 for any other
// object, which the caller leaves to DefWindowProc). The object reads texts as they
// are when it is asked, so one a reader keeps stays current.
LRESULT AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam,
                               const std::shared_ptr<const AccessibleTexts>& texts);

// Tells readers that the name (and with it the description) changed.
void TellNameChanged(HWND window);
