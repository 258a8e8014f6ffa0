#include "platform/display/main_loop_bus.h"

#include <QSocketNotifier>
#include <QTimer>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/display_log.h"
#include "platform/log_safe.h"

namespace {

QByteArray sessionBusAddress()
{
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            address = "unix:path=" + runtime + "/bus";
    }
    return address;
}

std::uint64_t monotonicMicros()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
}

using Done = std::function<void(const MainLoopBus::Reply&)>;

int takeReply(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    MainLoopBus::Reply reply;
    if (sd_bus_message_is_method_error(m, nullptr)) {
        const sd_bus_error* error = sd_bus_message_get_error(m);
        reply.error = true;
        if (error) {
            reply.errorName = QString::fromUtf8(error->name ? error->name : "");
            reply.errorMessage = QString::fromUtf8(error->message ? error->message : "");
        }
    }
    (*static_cast<Done*>(userdata))(reply);
    return 1;
}

void forgetDone(void* userdata) { delete static_cast<Done*>(userdata); }

} // namespace

void MainLoopBus::MessageUnref::operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }

MainLoopBus::MainLoopBus(QByteArray address, QObject* parent)
    : QObject(parent), m_address(address.isEmpty() ? sessionBusAddress() : std::move(address))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &MainLoopBus::process);
    open();
}

MainLoopBus::~MainLoopBus() { close(nullptr, 0); }

bool MainLoopBus::open()
{
    if (m_bus)
        return true;
    if (m_address.isEmpty()) {
        qCWarning(lcDisplay, "D-Bus: no session bus address to connect to");
        return false;
    }
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0)
        r = sd_bus_set_address(bus, m_address.constData());
    if (r >= 0)
        r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0)
        r = sd_bus_start(bus); // connects and greets without waiting for the answers
    if (r < 0) {
        qCWarning(lcDisplay, "D-Bus: cannot connect to %s: %s",
                  qPrintable(logSafe(QString::fromUtf8(m_address))), std::strerror(-r));
        sd_bus_unref(bus);
        return false;
    }
    m_bus = bus;
    ++m_generation;
    const int fd = sd_bus_get_fd(m_bus);
    m_read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_read, &QSocketNotifier::activated, this, &MainLoopBus::process);
    m_write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_write, &QSocketNotifier::activated, this, &MainLoopBus::process);
    watchAgain();
    return true;
}

MainLoopBus::Message MainLoopBus::newMethodCall(const char* destination, const char* path,
                                                const char* interface, const char* member)
{
    if (!open())
        return Message();
    sd_bus_message* m = nullptr;
    const int r = sd_bus_message_new_method_call(m_bus, &m, destination, path, interface, member);
    if (r < 0) {
        qCWarning(lcDisplay, "D-Bus: cannot make a call to %s.%s: %s", interface, member, std::strerror(-r));
        return Message();
    }
    return Message(m);
}

bool MainLoopBus::call(Message message, int timeoutMs, std::function<void(const Reply&)> done)
{
    if (!m_bus || !message)
        return false;
    auto* userdata = new Done(std::move(done));
    sd_bus_slot* slot = nullptr;
    const int r =
        sd_bus_call_async(m_bus, &slot, message.get(), takeReply, userdata, std::uint64_t(timeoutMs) * 1000u);
    if (r < 0) {
        delete userdata;
        qCWarning(lcDisplay, "D-Bus: cannot send %s: %s", sd_bus_message_get_member(message.get()),
                  std::strerror(-r));
        return false;
    }
    // The connection keeps the slot until the answer has run; `done` goes with it.
    sd_bus_slot_set_destroy_callback(slot, forgetDone);
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    if (!m_processing)
        watchAgain(); // what is left to write, and the new time-out
    return true;
}

void MainLoopBus::process()
{
    if (!m_bus || m_processing)
        return;
    m_processing = true;
    int r = 0;
    // An answer may start the next call: it is queued on the connection meanwhile.
    while (m_bus && (r = sd_bus_process(m_bus, nullptr)) > 0) {
    }
    m_processing = false;
    if (!m_bus)
        return;
    if (r < 0) {
        close("the connection was lost", r);
        return;
    }
    watchAgain();
}

void MainLoopBus::watchAgain()
{
    if (!m_bus)
        return;
    const int events = sd_bus_get_events(m_bus);
    if (events < 0) {
        close("the connection was lost", events);
        return;
    }
    m_read->setEnabled(true);
    m_write->setEnabled((events & POLLOUT) != 0);
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(m_bus, &until) >= 0 && until != UINT64_MAX) {
        const std::uint64_t now = monotonicMicros();
        const std::uint64_t waitUs = until > now ? until - now : 0;
        m_timer->start(int((waitUs + 999) / 1000));
    } else {
        m_timer->stop();
    }
}

void MainLoopBus::close(const char* why, int error)
{
    if (!m_bus)
        return;
    if (why)
        qCWarning(lcDisplay, "D-Bus: %s (%s); connecting again for the next call", why,
                  std::strerror(-error));
    delete m_read;
    delete m_write;
    m_read = m_write = nullptr;
    m_timer->stop();
    // Calls still waiting are forgotten with the connection (their `done` with them).
    sd_bus_close_unref(std::exchange(m_bus, nullptr));
}
