// MainLoopBus against a real dbus-daemon of the test's own: answers, errors and
// silence come back on the calling thread through its event loop, and a daemon
// that goes is connected to again for the next call.
#include <QDBusConnection>
#include <QDBusContext>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>

#include "platform/display/main_loop_bus.h"
#include "log_capture.h"

namespace {

// A service that takes a call and never answers it.
class SilentService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvane.Test")
public slots:
    // Tells QtDBus not to send the automatic reply when the slot returns. As nothing replies later
    // either, the caller is left waiting.
    void Hold() { setDelayedReply(true); }
};

} // namespace

// init() gives every test a daemon at the same socket path and cleanup() stops it. A test that
// needs a service registers SilentService on a second connection named "service" in this same
// process, so the caller and the service both depend on the test's event loop running.
class MainLoopBusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_log.install(); }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_address = "unix:path=" + m_dir.filePath(QStringLiteral("bus")).toUtf8();
        QVERIFY(startDaemon());
    }

    void cleanup()
    {
        // QtDBus keeps a named connection until it is disconnected by name. Without this, the next
        // test's connectToBus() would get the old connection to a daemon that has ended. For tests
        // that never made one it does nothing.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        stopDaemon();
        m_log.endTest();
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("destination");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("errorName"); // empty: answered
        // The daemon itself answers all three rows: it owns org.freedesktop.DBus, and it reports
        // names that nobody owns. No service has to be registered.
        QTest::newRow("answered") << QByteArray("org.freedesktop.DBus") << QByteArray("GetId") << QString();
        QTest::newRow("no such method") << QByteArray("org.freedesktop.DBus") << QByteArray("NoSuchMethod")
                                        << QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
        QTest::newRow("nobody owns the name") << QByteArray("org.orvane.Nobody") << QByteArray("GetId")
                                              << QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
    }

    void answers()
    {
        QFETCH(QByteArray, destination);
        QFETCH(QByteArray, member);
        QFETCH(QString, errorName);
        MainLoopBus bus(m_address);
        const std::optional<MainLoopBus::Reply> reply =
            callAndWait(bus, destination, "/org/freedesktop/DBus", "org.freedesktop.DBus", member, 5000);
        // An error from the bus is still a reply; an empty optional means that the call was not
        // sent or its callback did not come as required.
        QVERIFY(reply);
        QCOMPARE(reply->error, !errorName.isEmpty());
        QCOMPARE(reply->errorName, errorName);
        if (reply->error)
            QVERIFY(!reply->errorMessage.isEmpty());
    }

    void silenceEndsInNoReplyOnce()
    {
        // The named connection stays open after this variable goes out of scope; cleanup() closes
        // it.
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(m_address), "service");
        SilentService silent;
        QVERIFY(service.registerObject(QStringLiteral("/"), &silent, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.orvane.Silent")));

        MainLoopBus bus(m_address);
        int answers = 0;
        QString name;
        // The service holds the call, so only the 200 ms limit can end it.
        QVERIFY(bus.call(bus.newMethodCall("org.orvane.Silent", "/", "org.orvane.Test", "Hold"), 200,
                         [&](const MainLoopBus::Reply& r) {
                             ++answers;
                             name = r.errorName;
                         }));
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 5000);
        QCOMPARE(name, QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
        // Waits longer than the whole 200 ms limit, so that a second callback for the same call
        // would be counted.
        QTest::qWait(300);
        QCOMPARE(answers, 1);
    }

    void lostDaemonEndsTheCallAndIsConnectedAgain()
    {
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(m_address), "service");
        SilentService silent;
        QVERIFY(service.registerObject(QStringLiteral("/"), &silent, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.orvane.Silent")));

        MainLoopBus bus(m_address);
        int answers = 0;
        bool error = false;
        // The 60 s limit is far beyond the 5 s waited below, so the answer has to come from the
        // lost connection and not from a timeout.
        QVERIFY(bus.call(bus.newMethodCall("org.orvane.Silent", "/", "org.orvane.Test", "Hold"), 60000,
                         [&](const MainLoopBus::Reply& r) {
                             ++answers;
                             error = r.error;
                         }));
        // Runs the event loop as well, which lets the call get out before the daemon goes.
        QTest::qWait(100); // the call is with the service
        stopDaemon();
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 5000);
        QVERIFY(error);
        QTRY_VERIFY(!bus.isOpen());
        QVERIFY(m_log.contains(QStringLiteral("the connection was lost")));

        // The new daemon listens at the same address, so the bus object can reach it without being
        // told anything.
        QVERIFY(startDaemon());
        // Read after the loss and before the next call, so the difference of one at the end stands
        // for the single connection made for that call.
        const std::uint64_t before = bus.generation();
        const std::optional<MainLoopBus::Reply> reply = callAndWait(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", 5000);
        QVERIFY(reply);
        QVERIFY(!reply->error);
        QCOMPARE(bus.generation(), before + 1);
    }

private:
    // Sends and waits in the event loop; checks the answer comes on this thread, later.
    std::optional<MainLoopBus::Reply> callAndWait(MainLoopBus& bus, const char* destination, const char* path,
                                                  const char* interface, const char* member, int timeoutMs)
    {
        std::optional<MainLoopBus::Reply> reply;
        bool onThisThread = false;
        const bool sent = bus.call(bus.newMethodCall(destination, path, interface, member), timeoutMs,
                                   [&](const MainLoopBus::Reply& r) {
                                       reply = r;
                                       onThisThread = QThread::currentThread() == thread();
                                   });
        // A reply that is already set means the callback ran inside call(), before the event loop
        // had a turn.
        if (!sent || reply) // an answer from inside call() is a fault too
            return std::nullopt;
        // Waits 2 s longer than the call's own limit, for example 7000 ms for 5000, so that a
        // silent peer shows up as a NoReply answer rather than as no answer. The thread flag is
        // tested last because the callback sets it during the wait.
        if (!QTest::qWaitFor([&] { return reply.has_value(); }, timeoutMs + 2000) || !onThisThread)
            return std::nullopt;
        return reply;
    }

    bool startDaemon()
    {
        // Sends the daemon's errors to the test's own output and leaves its standard output free
        // for the address read below.
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With --nofork the daemon stays the process that QProcess started, so stopDaemon() can
        // end it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address"),
                        QStringLiteral("--address=") + QString::fromUtf8(m_address)});
        // The printed address is the sign that the daemon is listening. Only its start is
        // compared, as the daemon appends its guid to it.
        return m_daemon.waitForReadyRead(10000) && m_daemon.readLine().startsWith(m_address);
    }

    void stopDaemon()
    {
        // Does nothing when the daemon has already ended, so cleanup() may call it after a test
        // that stopped the daemon itself.
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    LogCapture m_log;
    // Lives as long as the test object, which keeps the socket path the same for every daemon.
    QTemporaryDir m_dir;
    QByteArray m_address;
    QProcess m_daemon;
};

QTEST_GUILESS_MAIN(MainLoopBusTest)
#include "main_loop_bus_test.moc"
