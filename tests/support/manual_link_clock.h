// A link clock driven by hand: time moves only on advance(), and a sleep ends
// when its deadline is reached or its stop flag is set and wake() is called.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "links/link_clock.h"

class ManualLinkClock final : public LinkClock {
public:
    std::uint64_t now() override
    {
        const std::lock_guard guard(m_mutex);
        return m_now;
    }

    void sleepFor(std::uint64_t ms, const std::atomic<bool>& stop) override
    {
        std::unique_lock guard(m_mutex);
        const std::uint64_t deadline = m_now + ms;
        ++m_sleepsBegun;
        ++m_asleep;
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return m_now >= deadline || stop.load(); });
        --m_asleep;
        m_changed.notify_all();
    }

    void wake() override
    {
        {
            const std::lock_guard guard(m_mutex);
        }
        m_changed.notify_all();
    }

    void advance(std::uint64_t ms)
    {
        {
            const std::lock_guard guard(m_mutex);
            m_now += ms;
        }
        m_changed.notify_all();
    }

    // Waits until `count` sleeps have begun and a thread is inside the last one,
    // i.e. the work before that sleep is done.
    bool waitForSleep(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock guard(m_mutex);
        return m_changed.wait_for(guard, timeout, [&] { return m_sleepsBegun >= count && m_asleep > 0; });
    }

    int sleepsBegun()
    {
        const std::lock_guard guard(m_mutex);
        return m_sleepsBegun;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_now = 0;
    int m_sleepsBegun = 0;
    int m_asleep = 0;
};
