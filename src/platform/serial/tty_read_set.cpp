#include "platform/serial/tty_read_set.h"

#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcReadSet, "orvane.serial.tty")
// Ready ports taken per wake; more stay ready and wake the loop again.
constexpr int kEventsPerWake = 64;
} // namespace

std::shared_ptr<TtyReadSet> TtyReadSet::forThisThread()
{
    thread_local std::weak_ptr<TtyReadSet> current;
    std::shared_ptr<TtyReadSet> set = current.lock();
    if (!set) {
        set.reset(new TtyReadSet());
        current = set;
    }
    return set;
}

TtyReadSet::TtyReadSet()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) {
        qCWarning(lcReadSet,
                  "Cannot make an epoll set for the serial ports (%s); each port is watched on its own",
                  std::strerror(errno));
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TtyReadSet::readReady);
}

TtyReadSet::~TtyReadSet()
{
    m_notifier.reset();
    if (m_epoll >= 0)
        ::close(m_epoll);
}

std::uint64_t TtyReadSet::add(int fd, ReadyHandler handler)
{
    if (m_epoll < 0)
        return 0;
    const std::uint64_t watch = m_nextWatch++;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = watch;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        qCWarning(lcReadSet, "Cannot watch descriptor %d in the serial ports' epoll set (%s)", fd,
                  std::strerror(errno));
        return 0;
    }
    m_watches.emplace(watch, Watch{fd, std::make_shared<ReadyHandler>(std::move(handler))});
    return watch;
}

void TtyReadSet::remove(std::uint64_t watch)
{
    const auto found = m_watches.find(watch);
    if (found == m_watches.end())
        return;
    // Before its descriptor closes: epoll forgets a closed descriptor only once
    // no duplicate of it is left open.
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, found->second.fd, nullptr);
    m_watches.erase(found);
}

void TtyReadSet::readReady()
{
    const std::shared_ptr<TtyReadSet> keep = shared_from_this(); // a handler may drop the last port
    epoll_event events[kEventsPerWake];
    const int ready = ::epoll_wait(m_epoll, events, kEventsPerWake, 0);
    if (ready < 0 && errno != EINTR)
        qCWarning(lcReadSet, "Waiting on the serial ports' epoll set failed (%s)", std::strerror(errno));
    for (int i = 0; i < ready; ++i) {
        // A handler before this one may have removed this port.
        const auto found = m_watches.find(events[i].data.u64);
        if (found == m_watches.end())
            continue;
        const std::shared_ptr<ReadyHandler> handler = found->second.handler;
        (*handler)(events[i].events);
    }
}
