/*
 * Asks wx for the window's display, taking display 0 when none is found.
 */
#include "platform/wx/WorkArea.h"

#include <wx/display.h>

wxRect WorkAreaOf(const wxWindow* window)
{
    const int display = wxDisplay::GetFromWindow(window);
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}
