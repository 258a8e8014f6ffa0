// The control interface on a real private bus: its errors, and a caller of
// another Unix user refused. The bus here lets any user connect (a session bus
// would not), so that the interface's own check is what refuses.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "dbus/control_service.h"
#include "core/controller/view_controller.h"

class ControlServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                QFile::ExeGroup);
        const QString socket = m_dir.filePath(QStringLiteral("bus"));
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral("<busconfig><type>session</type><listen>unix:path=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                           "</policy></busconfig>")
                .arg(socket)
                .toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config.fileName()});
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY(QFile::exists(socket));
        m_address = QStringLiteral("unix:path=") + socket;
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("control")));
        QVERIFY(m_bus->isConnected());
        m_controller = std::make_unique<ViewController>(ViewController::Platform{});
        m_service = std::make_unique<ControlService>(m_controller.get(), [](std::uint32_t) { return false; });
        QVERIFY(m_service->publish(*m_bus));
    }

    void cleanupTestCase()
    {
        m_service.reset();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("control"));
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    void errorsForWhatIsNotThere_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("link to no display")
            << "Link" << QVariantList{QStringLiteral("a1"), 1u} << ControlService::errorUnknownDisplay
            << "There is no display 1.";
        QTest::newRow("a bad angle") << "SetMountingOffset" << QVariantList{QStringLiteral("a1"), 45}
                                     << ControlService::errorBadAngle
                                     << "45 is not 0, 90, 180 or 270 degrees.";
        QTest::newRow("mount no sensor")
            << "SetMountingOffset" << QVariantList{QStringLiteral("a1"), 90}
            << ControlService::errorUnknownSensor << "a1 is no sensor ID (8 to 16 hexadecimal digits).";
        // The name comes back as one line that starts nothing on a terminal.
        QTest::newRow("a sensor named with control characters")
            << "SetMountingOffset" << QVariantList{QStringLiteral("\x1b[31m\nnosuch\r\u202e"), 90}
            << ControlService::errorUnknownSensor
            << "\\u001b[31m\\nnosuch\\r\\u202e is no sensor ID (8 to 16 hexadecimal digits).";
        QTest::newRow("identify no display")
            << "Identify" << QVariantList{2u} << ControlService::errorUnknownDisplay
            << "There is no display 2.";
        QTest::newRow("input to no display")
            << "MapInput" << QVariantList{QStringLiteral("ELAN Touchscreen"), 1u}
            << ControlService::errorUnknownDisplay << "There is no display 1.";
        QTest::newRow("untie an input tied to nothing")
            << "ClearInput" << QVariantList{QStringLiteral("Pen")} << ControlService::errorUnknownInputDevice
            << "Input device Pen is tied to no display.";
    }
    void errorsForWhatIsNotThere()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, message);
        // A call from this user, over a second connection as a script makes it.
        QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("client"));
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_bus->baseService(), QLatin1String(ControlService::objectPath),
                                           QLatin1String(ControlService::interfaceName), method);
        call.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(call, 5000);
        QTRY_VERIFY(pending.isFinished());
        QCOMPARE(pending.reply().errorName(), error);
        QCOMPARE(pending.reply().errorMessage(), message);
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    void anotherUserIsRefused()
    {
        if (::getuid() != 0)
            QSKIP("needs root to call as another user");
        QProcess client;
        client.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), QStringLiteral("dbus-send"),
                      QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
                      QStringLiteral("--dest=") + m_bus->baseService(),
                      QLatin1String(ControlService::objectPath),
                      QStringLiteral("com.kelvora.Orvane.Control.Identify"), QStringLiteral("uint32:1")});
        QVERIFY(client.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 10000);
        const QString err = QString::fromUtf8(client.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String(ControlService::errorAccessDenied)), qPrintable(err));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<ViewController> m_controller;
    std::unique_ptr<ControlService> m_service;
};

QTEST_GUILESS_MAIN(ControlServiceTest)
#include "test_control_service.moc"
