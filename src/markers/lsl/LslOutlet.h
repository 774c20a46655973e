// Markers on Lab Streaming Layer: a stream named "kbr_dorin" of type "Markers", one
// string channel at an irregular rate, each marker stamped with its own moment on
// LSL's clock. liblsl is called from a thread of the outlet's own: Push only queues,
// so no square and no paint ever waits for the network. Markers wait in the queue
// until a recorder listens (liblsl hands a listener only what is pushed after it
// came), and go to it with the moments they had.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "markers/Marker.h"

namespace markers {

class LslOutlet : public Outlet {
public:
    explicit LslOutlet(const StreamDescription& description);
    // Sends what is queued to a recorder that listens, lets it arrive, and closes.
    ~LslOutlet() override;
    LslOutlet(const LslOutlet&) = delete;
    LslOutlet& operator=(const LslOutlet&) = delete;

    void Push(Marker marker) override;

    // Markers kept for a recorder that has not come: the oldest go beyond this.
    static constexpr std::size_t kLongestWait = 100'000;

private:
    void Run(StreamDescription description);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Marker> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

class LslOutlets : public Outlets {
public:
    std::unique_ptr<Outlet> Open(const StreamDescription& description) override
    {
        return std::make_unique<LslOutlet>(description);
    }
};

}  // namespace markers
