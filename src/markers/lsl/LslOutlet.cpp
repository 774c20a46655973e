/*
 * Hands markers from the calling thread to a worker that makes all the liblsl calls. Push fills
 * m_queue and wakes Run, which sends the queue whenever a recorder listens. The destructor sets
 * m_stop, and Run leaves its loop only after sending what a present listener can still get.
 * m_mutex guards both the queue and the flag.
 */
#include "markers/lsl/LslOutlet.h"

#include <lsl_c.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "markers/ClockMap.h"
#include "markers/Vocabulary.h"
#include "platform/posix/SteadyClock.h"

namespace markers {

namespace {

// How often the thread looks for a recorder while markers wait for one.
constexpr auto kLookForListeners = std::chrono::milliseconds(20);
// Time for the last markers to reach a recorder before the outlet closes.
constexpr auto kLastMarkersTime = std::chrono::milliseconds(250);
// What liblsl buffers per listener (for a stream of no fixed rate: hundreds of samples).
constexpr int kListenerBuffer = 1000;

}  // namespace

// The lambda copies description, since the thread may outlive the caller's object. m_thread is
// declared last in the class, so the mutex, queue and flag exist before Run starts.
LslOutlet::LslOutlet(const StreamDescription& description)
    : m_thread([this, description] { Run(description); })
{
}

LslOutlet::~LslOutlet()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Run may be in a wait without a timeout, so it has to be woken. The join then keeps the
    // members alive until the thread has finished with them.
    m_wake.notify_one();
    m_thread.join();
}

void LslOutlet::Push(Marker marker)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= kLongestWait)
            m_queue.pop_front();
        m_queue.push_back(std::move(marker));
    }
    m_wake.notify_one();
}

void LslOutlet::Run(StreamDescription description)
{
    // Measured once, so one offset holds for all markers of this stream.
    const ClockMap clocks = ClockMap::Measure(SteadyClock::MonotonicMicros, lsl_local_clock);
    lsl_streaminfo info = lsl_create_streaminfo("kbr_dorin", "Markers", 1, LSL_IRREGULAR_RATE, cft_string,
                                                description.sourceId.c_str());
    // The description must be complete before lsl_create_outlet, which takes its own copy of info;
    // that is also why info can be destroyed right after.
    lsl_xml_ptr desc = lsl_get_desc(info);
    lsl_append_child_value(desc, "program", "kbr_dorin");
    lsl_append_child_value(desc, "version", description.version.c_str());
    if (!description.participant.empty())
        lsl_append_child_value(desc, "participant", description.participant.c_str());
    lsl_append_child_value(desc, "time_stamps", "the moment each event stands for, on this machine's LSL clock");
    // Whether the program's clock is LSL's ("same"), or by how much it was moved.
    char offset[48];
    std::snprintf(offset, sizeof offset, "mapped %+.6f s", clocks.OffsetSeconds());
    lsl_append_child_value(desc, "clock", clocks.SameClock() ? "same" : offset);
    lsl_xml_ptr events = lsl_append_child(desc, "events");
    for (const std::string& event : words::Events())
        lsl_append_child_value(events, "event", event.c_str());
    lsl_xml_ptr channel = lsl_append_child(lsl_append_child(desc, "channels"), "channel");
    lsl_append_child_value(channel, "label", "marker");
    lsl_append_child_value(channel, "type", "Markers");
    // The buffer is given in hundreds of samples: 1000 / 100 = 10.
    lsl_outlet outlet = lsl_create_outlet(info, 0, kListenerBuffer / 100);
    lsl_destroy_streaminfo(info);
    if (!outlet)
        std::fprintf(stderr, "kbr_dorin: the LSL marker stream could not be opened\n");

    std::unique_lock lock(m_mutex);
    bool sent = false;
    for (;;) {
        const bool listened = outlet && lsl_have_consumers(outlet);
        if (listened && !m_queue.empty()) {
            std::deque<Marker> markers;
            // Takes the whole queue at once, so that sending runs without the lock and Push is not
            // held up by it.
            markers.swap(m_queue);
            lock.unlock();
            for (const Marker& marker : markers) {
                const char* text = marker.text.c_str();
                lsl_push_sample_strtp(outlet, &text, clocks.Seconds(marker.momentUs), 1);
            }
            sent = true;
            lock.lock();
            // Looks again before m_stop is tested, so markers queued during the sending still go
            // out.
            continue;
        }
        if (m_stop)
            break;
        // With nothing to send, only Push or the destructor matters, and both notify. A recorder's
        // arrival does not, so waiting markers need the timed look. The loop rechecks everything,
        // which makes spurious wake-ups harmless.
        if (m_queue.empty() || !outlet)
            m_wake.wait(lock);
        else
            m_wake.wait_for(lock, kLookForListeners);
    }
    lock.unlock();
    if (outlet) {
        // The pause is spent only if something was sent and a listener remains; otherwise closing
        // is immediate.
        if (sent && lsl_have_consumers(outlet))
            std::this_thread::sleep_for(kLastMarkersTime);
        lsl_destroy_outlet(outlet);
    }
}

}  // namespace markers
