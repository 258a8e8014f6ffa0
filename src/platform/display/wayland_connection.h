// Reading what has arrived on a Wayland connection, for the Wayland output
// backend, and the sync request it reads its steps by.
#pragma once

struct wl_callback;
struct wl_display;

namespace wayland_connection {

// Sends what is queued, reads what arrives within timeoutMs and dispatches it.
// False when the connection failed; a timeout is not a failure.
bool readAndDispatch(wl_display* display, int timeoutMs);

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
