#include "platform/display/wayland_connection.h"

#include <cerrno>
#include <poll.h>

#include <wayland-client.h>

namespace wayland_connection {

bool readAndDispatch(wl_display* display, int timeoutMs)
{
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    const int ready = poll(&fd, 1, timeoutMs);
    if (ready <= 0) {
        wl_display_cancel_read(display);
        return ready == 0 || errno == EINTR;
    }
    if (wl_display_read_events(display) < 0)
        return false;
    return wl_display_dispatch_pending(display) >= 0;
}

SyncPoint::SyncPoint(wl_display* display) : m_callback(wl_display_sync(display))
{
    static const wl_callback_listener listener = {
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(m_callback, &listener, &m_answered);
}

SyncPoint::~SyncPoint() { wl_callback_destroy(m_callback); }

} // namespace wayland_connection
