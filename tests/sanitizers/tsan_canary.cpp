// Deliberate data races where Orvane's code runs, for ThreadSanitizer to
// report with the project's suppressions:
//   tsan_canary queued-slot   a slot queued to a QThread's event loop
//   tsan_canary dbus-slot     a slot called over the session bus
//   tsan_canary link-thread   a serial link's send thread against the main thread
// In each, one thread writes g_canary and then the code under test writes it
// again with nothing ordering the two. A relaxed flag lets the second wait
// for the first without ordering them. Exits 0 once the race has run: it is
// expect-tsan-report.sh that tells whether ThreadSanitizer saw it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "links/comm_class.h"
#include "platform/serial_port.h"

namespace {

int g_canary = 0; // the racy word
std::atomic<bool> g_firstWriteDone{false};

// The first, unordered write, on a thread of its own.
std::thread writeOnOtherThread()
{
    return std::thread([] {
        g_canary = 1;
        g_firstWriteDone.store(true, std::memory_order_relaxed);
    });
}

void waitForFirstWrite()
{
    while (!g_firstWriteDone.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

} // namespace

class CanaryReceiver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kelvora.Orvane.TsanCanary")
public slots:
    void raceInQueuedSlot()
    {
        g_canary = 2;
        QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
    }
    Q_SCRIPTABLE void raceInDbusSlot()
    {
        g_canary = 3;
        QCoreApplication::quit();
    }
};

// A port whose writes (made on the link's send thread) race.
class CanaryPort final : public SerialPort {
public:
    QString name() const override { return QStringLiteral("usbserial-canary"); }
    QString devicePath() const override { return QStringLiteral("/dev/null"); }
    bool isOpen() const override { return true; }
    bool open() override { return true; }
    void close() override {}
    void write(const QByteArray&) override
    {
        g_canary = 4;
        g_firstWriteDone.store(true, std::memory_order_relaxed);
    }
    QString errorString() const override { return {}; }
};

namespace {

int raceInQueuedSlot(QCoreApplication& app)
{
    QThread worker;
    CanaryReceiver receiver;
    receiver.moveToThread(&worker);
    worker.start();
    std::thread first = writeOnOtherThread();
    waitForFirstWrite();
    QMetaObject::invokeMethod(&receiver, "raceInQueuedSlot", Qt::QueuedConnection);
    app.exec();
    worker.quit();
    worker.wait();
    first.join();
    return 0;
}

int raceInDbusSlot(QCoreApplication& app)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    CanaryReceiver receiver;
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/canary"), &receiver, QDBusConnection::ExportScriptableSlots)) {
        std::fprintf(stderr, "tsan_canary: no session bus to call over\n");
        return 1;
    }
    std::thread first = writeOnOtherThread();
    waitForFirstWrite();
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "canary-caller");
    caller.asyncCall(QDBusMessage::createMethodCall(bus.baseService(), QStringLiteral("/canary"),
                                                    QStringLiteral("com.kelvora.Orvane.TsanCanary"),
                                                    QStringLiteral("raceInDbusSlot")));
    app.exec();
    first.join();
    return 0;
}

int raceInLinkThread()
{
    auto port = std::make_shared<CanaryPort>();
    std::shared_ptr<CommClass> link = CommClass::create();
    link->setSerialPort(port);
    link->MyIni();
    link->sendData(QByteArray::fromHex("01010104FAFD00000000"));
    waitForFirstWrite();
    g_canary = 5;
    link->MyExit();
    link->stopThreadsAndWait(std::chrono::seconds(5));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* which = argc > 1 ? argv[1] : "";
    if (std::strcmp(which, "queued-slot") == 0)
        return raceInQueuedSlot(app);
    if (std::strcmp(which, "dbus-slot") == 0)
        return raceInDbusSlot(app);
    if (std::strcmp(which, "link-thread") == 0)
        return raceInLinkThread();
    std::fprintf(stderr, "usage: tsan_canary queued-slot|dbus-slot|link-thread\n");
    return 2;
}

#include "tsan_canary.moc"
