// Desktop notifications on a private bus with a fake notification server, and
// the translations of their texts.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include "platform/notifications/freedesktop_notifier.h"
#include "platform/translations/app_translations.h"
#include "log_capture.h"
#include "private_session_bus.h"

class NotifierTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_log.install(); }
    void showsSilentlyThenWithdraws();
    void withoutAServiceSaysSoOnce();
    void textsAreTranslated_data();
    void textsAreTranslated();

private:
    QStringList warnings() const { return m_log.of("orvane.notifications", LogCapture::Level::Warning); }
    LogCapture m_log;
};

void NotifierTest::showsSilentlyThenWithdraws()
{
    PrivateSessionBus bus;
    QVERIFY(bus.isValid());
    FakeNotificationServer server(bus.address());
    QVERIFY2(server.isValid(), qPrintable(server.log()));
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "notify-a");
    QVERIFY(connection.isConnected());

    FreedesktopNotifier notifier(connection);
    QSignalSpy delivered(&notifier, &Notifier::delivered);
    notifier.deliverNotification(QStringLiteral("Title"), QStringLiteral("Body text"));
    QTRY_COMPARE(delivered.count(), 1);

    const QList<QJsonObject> notifies = server.calls(QStringLiteral("Notify"));
    QCOMPARE(notifies.size(), 1);
    const QJsonObject call = notifies.front();
    QCOMPARE(call.value("summary").toString(), QStringLiteral("Title"));
    QCOMPARE(call.value("body").toString(), QStringLiteral("Body text"));
    QCOMPARE(call.value("app_name").toString(), QStringLiteral("Orvane"));
    QCOMPARE(call.value("replaces_id").toInt(), 0);
    QCOMPARE(call.value("hints").toObject().value("suppress-sound").toBool(), true);
    const auto id = delivered.front().at(0).value<std::uint32_t>();
    QCOMPARE(qint64(id), qint64(call.value("id").toInt()));

    notifier.removeDeliveredNotification(id);
    QTRY_COMPARE(server.calls(QStringLiteral("CloseNotification")).size(), 1);
    QCOMPARE(server.calls(QStringLiteral("CloseNotification")).front().value("id").toInt(), int(id));
    QDBusConnection::disconnectFromBus("notify-a");
}

void NotifierTest::withoutAServiceSaysSoOnce()
{
    PrivateSessionBus bus;
    QVERIFY(bus.isValid());
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "notify-b");
    FreedesktopNotifier notifier(connection);
    QSignalSpy delivered(&notifier, &Notifier::delivered);
    m_log.clear();
    notifier.deliverNotification(QStringLiteral("Serial Port Disconnected"), QStringLiteral("x"));
    QTRY_COMPARE(warnings().size(), 1);
    // Readable as it stands: the title in one pair of quotes, the bus error plain.
    QVERIFY2(warnings().front().startsWith(
                 "Notification \"Serial Port Disconnected\" not shown: no notification service "
                 "(org.freedesktop.DBus.Error.ServiceUnknown: "),
             qPrintable(warnings().front()));
    QCOMPARE(delivered.count(), 0);

    // Said once, not at every unplug; said again after the service came and went.
    QSignalSpy failed(&notifier, &FreedesktopNotifier::notShown);
    notifier.deliverNotification(QStringLiteral("Serial Port Disconnected"), QStringLiteral("y"));
    notifier.deliverNotification(QStringLiteral("Serial Port Disconnected"), QStringLiteral("z"));
    QTRY_COMPARE(failed.count(), 2);
    QCOMPARE(warnings().size(), 1);
    {
        FakeNotificationServer server(bus.address());
        QVERIFY2(server.isValid(), qPrintable(server.log()));
        notifier.deliverNotification(QStringLiteral("Serial Port Disconnected"), QStringLiteral("w"));
        QTRY_COMPARE(delivered.count(), 1);
    }
    notifier.deliverNotification(QStringLiteral("Serial Port Disconnected"), QStringLiteral("v"));
    QTRY_COMPARE(warnings().size(), 2);
    QDBusConnection::disconnectFromBus("notify-b");
}

void NotifierTest::textsAreTranslated_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::newRow("English") << "en_US"
                             << "Serial Port Disconnected"
                             << "Serial Port %@ was disconnected from your computer.";
    QTest::newRow("Chinese") << "zh_CN"
                             << "串口已断开"
                             << "串口 %@ 已与您的电脑断开连接。";
    QTest::newRow("no translation: English") << "de_DE"
                                             << "Serial Port Disconnected"
                                             << "Serial Port %@ was disconnected from your computer.";
}

void NotifierTest::textsAreTranslated()
{
    QFETCH(QString, locale);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QVERIFY(installAppTranslations(QLocale(locale)));
    QCOMPARE(QCoreApplication::translate("ViewController", "Serial Port Disconnected"), title);
    QCOMPARE(QCoreApplication::translate("ViewController", "Serial Port %@ was disconnected from your Mac."),
             body);
}

QTEST_GUILESS_MAIN(NotifierTest)
#include "notifier_test.moc"
