// The part of the screen windows may take (the screen less its panels and docks),
// on the screen that shows window.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

wxRect WorkAreaOf(const wxWindow* window);
