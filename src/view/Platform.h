// The services of the window system and the machine that the view relies on, and
// the history it keeps the answers in.
#pragma once

#include "platform/Clock.h"
#include "platform/Sound.h"
#include "platform/VolumeNumber.h"
#include "platform/WindowHost.h"
#include "view/DialogHost.h"

namespace history {
class Log;
}
namespace markers {
class Outlets;
}

struct Platform {
    Clock& clock;
    WindowHost& window;
    Sound& sound;
    VolumeNumber& volume;
    DialogHost& dialogs;
    history::Log* history = nullptr;  // where answers are kept; none: they are not
    markers::Outlets* markers = nullptr;  // where a lab's recorder finds markers; none: nowhere
};
