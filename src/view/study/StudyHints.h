// The hint a participant sees on a page of a protocol's test once it is over: any
// key goes on to the protocol's next series or step, and Esc asks whether to end the
// session (there is no index page to go to).
#pragma once

#include "text/Language.h"

constexpr LangText kGoOnOrEndHint = {"Any key - go on.  [Esc] - end the session.",
                                     "Liubaya klavica - dal'ce.  [Esc] - zakontcit' seans.",
                                     "Bet kuris klavišas - toliau.  [Esc] - baigti sesiją.",
                                     "Bet kuris klavisas - toliau.  [Esc] - baigti sesija."};
