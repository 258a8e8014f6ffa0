#include "links/link_clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

class SteadyLinkClock final : public LinkClock {
public:
    std::uint64_t now() override { return monotonicMilliseconds(); }

    void sleepFor(std::uint64_t ms, const std::atomic<bool>& stop) override
    {
        std::unique_lock guard(m_mutex);
        m_wake.wait_for(guard, std::chrono::milliseconds(ms), [&stop] { return stop.load(); });
    }

    void wake() override
    {
        // Taking the mutex orders this wake after a sleeper's look at its flag.
        {
            const std::lock_guard guard(m_mutex);
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

} // namespace

std::uint64_t monotonicMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::shared_ptr<LinkClock> makeSteadyLinkClock() { return std::make_shared<SteadyLinkClock>(); }
