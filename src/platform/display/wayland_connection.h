// Reading a Wayland connection without an event loop, for the Wayland output
// backend's first connection, and the sync request it reads its steps by.
#pragma once

#include <functional>

struct wl_callback;
struct wl_display;

namespace wayland_connection {

// Sends what is queued, reads what arrives within timeoutMs and dispatches it.
// False when the connection failed; a timeout is not a failure.
bool readAndDispatch(wl_display* display, int timeoutMs);

// Reads and dispatches until done() holds. False when timeoutMs passes first, or
// when the connection fails: then failed() runs before it returns.
bool waitUntil(wl_display* display, int timeoutMs, const std::function<bool()>& done,
               const std::function<void()>& failed);

// A sync request: answered once the compositor has handled every request before it.
class SyncPoint {
public:
    explicit SyncPoint(wl_display* display);
    ~SyncPoint();
    SyncPoint(const SyncPoint&) = delete;
    SyncPoint& operator=(const SyncPoint&) = delete;

    bool answered() const { return m_answered; }

private:
    wl_callback* m_callback = nullptr;
    bool m_answered = false;
};

} // namespace wayland_connection
