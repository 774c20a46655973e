// An event queue of the program's own on GDK's Wayland connection, and the
// compositor's globals seen through it. GDK reads the connection; the events of the
// objects made through this queue wait in it until the program dispatches them, so
// GDK's own dispatching never sees them.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>

class WaylandQueue {
public:
    // Called for each global the compositor offers (during Roundtrip), with the
    // registry to bind it through.
    using Global = std::function<void(wl_registry* registry, std::uint32_t name, const char* interface)>;

    WaylandQueue(wl_display* display, Global global) : m_display(display), m_global(std::move(global))
    {
        m_queue = wl_display_create_queue(m_display);
        m_wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_wrapper), m_queue);
        m_registry = wl_display_get_registry(m_wrapper);
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
                static_cast<WaylandQueue*>(data)->m_global(registry, name, interface);
            },
            [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(m_registry, &listener, this);
    }
    // The objects made through the queue are to be destroyed first.
    ~WaylandQueue()
    {
        wl_registry_destroy(m_registry);
        wl_proxy_wrapper_destroy(m_wrapper);
        wl_event_queue_destroy(m_queue);
    }
    WaylandQueue(const WaylandQueue&) = delete;
    WaylandQueue& operator=(const WaylandQueue&) = delete;

    // Waits until the compositor has answered everything asked so far.
    void Roundtrip() { wl_display_roundtrip_queue(m_display, m_queue); }
    // Hands on what has come for this queue, without waiting.
    void DispatchPending() { wl_display_dispatch_queue_pending(m_display, m_queue); }
    void Flush() { wl_display_flush(m_display); }

private:
    wl_display* m_display;
    Global m_global;
    wl_event_queue* m_queue = nullptr;
    wl_display* m_wrapper = nullptr;
    wl_registry* m_registry = nullptr;
};
