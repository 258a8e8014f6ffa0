// What the serial and the BLE link do alike with their two worker threads.
#pragma once

#include <QLoggingCategory>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

#include "links/link_clock.h"

// How often a link's control thread wakes, and how long it asks for the device information.
inline constexpr std::uint64_t kLinkControlPeriodMs = 5000;
inline constexpr std::uint64_t kLinkDeviceInfoTimeoutMs = 20000;

// Starts body on thread unless it runs already; the thread holds the link
// alive while it runs, so a dropped handle never frees a running link.
template <typename Link, typename Body>
void startOwningThread(Link& link, std::thread& thread, Body body, const QLoggingCategory& category,
                       const char* name)
{
    if (thread.joinable())
        return;
    const std::shared_ptr<Link> self =
        std::static_pointer_cast<Link>(link.weak_from_this().lock());
    if (!self) {
        qCWarning(category, "Link not made with make_shared; its %s thread is not started", name);
        return;
    }
    thread = std::thread([self, body = std::move(body)] { body(*self); });
}

// The control thread's cycles: sleep a period, then, while no device
// information has come, ask for it within the window after `begin`, or call
// windowPassed once it is over. Returns once stopped() says so.
template <typename Stopped, typename Request, typename WindowPassed>
void runControlCycles(LinkClock& clock, const std::atomic<bool>& stopFlag, Stopped stopped,
                      const std::atomic<bool>& deviceInfoGetOK, std::uint64_t begin,
                      Request request, WindowPassed windowPassed)
{
    while (!stopped()) {
        clock.sleepFor(kLinkControlPeriodMs, stopFlag);
        if (stopped())
            break;
        if (deviceInfoGetOK.load())
            continue;
        const std::uint64_t elapsed = clock.now() - begin;
        if (elapsed <= kLinkDeviceInfoTimeoutMs)
            request();
        else
            windowPassed(elapsed);
    }
}
