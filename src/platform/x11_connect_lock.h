// Held while a connection to an X server is opened. libXau, which finds the
// authority file for every new connection (Xlib's and XCB's alike), writes its
// name into one static buffer, so two threads connecting at once race on it.
#pragma once

#include <mutex>

namespace x11_connect {

inline std::mutex& lock()
{
    static std::mutex m;
    return m;
}

} // namespace x11_connect
