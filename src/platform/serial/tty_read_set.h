// The open ports of one thread, read through one epoll descriptor behind one
// socket notifier: a wake costs the same however many ports are open, where a
// notifier per port has the event loop poll every port on every wake.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <unordered_map>

class TtyReadSet final : public QObject, public std::enable_shared_from_this<TtyReadSet> {
    Q_OBJECT
public:
    // epoll's events for the descriptor (EPOLLIN, EPOLLHUP, EPOLLERR).
    using ReadyHandler = std::function<void(std::uint32_t events)>;

    // The set of the calling thread, made when it has none; it lives while a
    // port holds it.
    static std::shared_ptr<TtyReadSet> forThisThread();

    ~TtyReadSet() override;
    bool isValid() const { return m_epoll >= 0; }

    // Watches `fd` for reading until remove(); 0 when epoll refused it.
    // The handler may add and remove descriptors, its own too.
    std::uint64_t add(int fd, ReadyHandler handler);
    void remove(std::uint64_t watch);

private:
    TtyReadSet();
    void readReady();

    struct Watch {
        int fd;
        std::shared_ptr<ReadyHandler> handler;
    };
    int m_epoll = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::uint64_t m_nextWatch = 1; // never reused, so a stale event finds nothing
    std::unordered_map<std::uint64_t, Watch> m_watches;
};
