// A D-Bus connection of its own, read and written by the thread that made it
// (its event loop watches the socket): a method call leaves with one write from
// that thread and its answer is taken there, with no hand-over to Qt's D-Bus
// thread. sd-bus under a pair of socket notifiers and a timer; nothing waits.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;
struct sd_bus;
struct sd_bus_message;

class MainLoopBus : public QObject {
    Q_OBJECT
public:
    struct MessageUnref {
        void operator()(sd_bus_message* m) const;
    };
    using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

    // The answer to a call: an error has its D-Bus name and text.
    struct Reply {
        bool error = false;
        QString errorName;
        QString errorMessage;
    };

    // address: a D-Bus address; empty is the session bus. Opens the connection
    // (without waiting: the greeting goes on in the event loop).
    explicit MainLoopBus(QByteArray address = {}, QObject* parent = nullptr);
    ~MainLoopBus() override;
    MainLoopBus(const MainLoopBus&) = delete;
    MainLoopBus& operator=(const MainLoopBus&) = delete;

    // Opens the connection again when it was lost; true when it is open (or opening).
    bool open();
    bool isOpen() const { return m_bus != nullptr; }
    // Counts the connections opened: a message is made for one of them.
    std::uint64_t generation() const { return m_generation; }

    // A method call to fill in and send on this connection; null when it is not open.
    Message newMethodCall(const char* destination, const char* path, const char* interface,
                          const char* member);
    // Sends the call; `done` then runs exactly once on this thread with the answer
    // (an error of its own when none comes in timeoutMs or the connection is lost),
    // never from inside this call. False when it could not be sent (`done` never runs).
    bool call(Message message, int timeoutMs, std::function<void(const Reply&)> done);

private:
    void process();
    void watchAgain(); // the notifiers and the timer as the connection asks
    void close(const char* why, int error);

    QByteArray m_address;
    sd_bus* m_bus = nullptr;
    std::uint64_t m_generation = 0;
    QSocketNotifier* m_read = nullptr;
    QSocketNotifier* m_write = nullptr;
    QTimer* m_timer = nullptr;
    bool m_processing = false;
};
