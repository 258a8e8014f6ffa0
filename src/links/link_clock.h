// The time source of a link's control thread: the millisecond clock and an
// interruptible sleep. Tests put a hand-driven clock in its place.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class LinkClock {
public:
    virtual ~LinkClock() = default;

    // Monotonic milliseconds.
    virtual std::uint64_t now() = 0;
    // Sleeps for `ms`, or less once `stop` is set and wake() has been called.
    virtual void sleepFor(std::uint64_t ms, const std::atomic<bool>& stop) = 0;
    // Wakes every sleeper so that it looks at its stop flag again.
    virtual void wake() = 0;
};

// std::chrono::steady_clock in milliseconds: the real clock's time.
std::uint64_t monotonicMilliseconds();

// The real clock (monotonicMilliseconds) with a condition-variable sleep.
std::shared_ptr<LinkClock> makeSteadyLinkClock();
