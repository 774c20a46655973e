// Event markers for a lab's recorder: what happened, as a line of words, and the
// moment it stands for on the monotonic clock the program measures by. Where they
// go is an Outlet's (lsl/ sends them on Lab Streaming Layer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace markers {

struct Marker {
    std::string text;         // see Vocabulary.h
    std::int64_t momentUs = 0;  // microseconds of the monotonic clock
};

// Takes markers in the order of their moments' becoming known. Push returns at
// once, whatever the state of the network or of the listeners.
class Outlet {
public:
    virtual ~Outlet() = default;
    virtual void Push(Marker marker) = 0;
};

// What a stream says of itself to those who find it.
struct StreamDescription {
    std::string version;      // the program's
    std::string sourceId;     // the same for every run on this installation
    std::string participant;  // the participant's label; empty where not known
};

// Opens outlets: the view turns markers on and off while the program runs.
class Outlets {
public:
    virtual ~Outlets() = default;
    virtual std::unique_ptr<Outlet> Open(const StreamDescription& description) = 0;
};

}  // namespace markers
