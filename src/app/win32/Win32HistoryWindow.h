// The History window on Windows: the mode chosen above the charts of its history,
// drawn from the shared chart model (anti-aliased, at the window's scale), and the
// export of every answer to CSV below. The same texts and controls as on Linux.
#pragma once

#include <windows.h>

#include <string>

#include "history/HistoryWindow.h"

namespace history {

// Shows the window over owner until it is closed, with the history at databasePath.
void ShowHistoryWindow(HWND owner, const WindowRequest& request, const std::string& databasePath);

}  // namespace history
