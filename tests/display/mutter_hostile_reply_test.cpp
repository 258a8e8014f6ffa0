// The Mutter backend against a display service that answers GetCurrentState
// with values no monitor can have (run through tests/harness/session-bus.sh,
// the service a double of our own): such a reply is refused as malformed, the
// way a reply of the wrong types is, and no arithmetic on it overflows.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include "platform/display/mutter_display_backend.h"
#include "log_capture.h"

class MutterHostileReplyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "run through tests/harness/session-bus.sh");
        m_log.install();
    }

    void cleanup()
    {
        m_service.kill();
        m_service.waitForFinished();
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.gnome.Mutter.DisplayConfig")));
        m_log.endTest();
    }

    void boundsOfAMonitor_data()
    {
        QTest::addColumn<QStringList>("state"); // x, y, scale, mode width, mode height
        QTest::addColumn<QRect>("geometry"); // empty: the reply is refused
        QTest::newRow("a real monitor")
            << QStringList{"1280", "0", "2", "2560", "1440"} << QRect(1280, 0, 1280, 720);
        QTest::newRow("far right") << QStringList{"2147483000", "0", "1", "1920", "1080"} << QRect();
        QTest::newRow("far up") << QStringList{"0", "-2147483000", "1", "1920", "1080"} << QRect();
        QTest::newRow("tiny scale") << QStringList{"0", "0", "1e-7", "1920", "1080"} << QRect();
        QTest::newRow("huge mode") << QStringList{"0", "0", "1", "2147483647", "2147483647"} << QRect();
        QTest::newRow("no scale") << QStringList{"0", "0", "nan", "1920", "1080"} << QRect();
        QTest::newRow("negative mode") << QStringList{"0", "0", "1", "-1920", "1080"} << QRect();
    }

    void boundsOfAMonitor()
    {
        QFETCH(QStringList, state);
        QFETCH(QRect, geometry);
        m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service.start(QStringLiteral(ORVANE_HARNESS_DIR "/fake_mutter_display_config.py"), state);
        QVERIFY(m_service.waitForReadyRead(20000));
        QCOMPARE(m_service.readLine().trimmed(), QByteArray("READY"));

        MutterDisplayBackend backend(QDBusConnection::sessionBus());
        QVERIFY(backend.waitUntilAnswering());

        const QList<DisplayInfo> displays = backend.screens();
        if (geometry.isEmpty()) {
            QVERIFY(displays.isEmpty());
            QVERIFY(m_log.contains(QStringLiteral("malformed")));
        } else {
            QCOMPARE(displays.size(), 1);
            QCOMPARE(displays.first().geometry, geometry);
        }
    }

private:
    QProcess m_service;
    LogCapture m_log;
};

QTEST_GUILESS_MAIN(MutterHostileReplyTest)
#include "mutter_hostile_reply_test.moc"
