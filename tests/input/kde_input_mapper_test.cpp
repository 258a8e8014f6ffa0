// KDE's input mapping against a double of KWin's input devices on a private
// session bus (tests/harness/fake_kwin_input.py), which speaks KWin 5.27's
// org.kde.KWin.InputDevice: what it lists, and the outputName it was told.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "platform/input/kde_input_mapper.h"

namespace {

QString outputNameOf(const QString& sysName)
{
    QDBusInterface device(QStringLiteral("org.kde.KWin"),
                          QStringLiteral("/org/kde/KWin/InputDevice/") + sysName,
                          QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QVariant> reply = device.call(
        QStringLiteral("Get"), QStringLiteral("org.kde.KWin.InputDevice"), QStringLiteral("outputName"));
    return reply.isValid() ? reply.value().toString()
                           : QStringLiteral("(error: %1)").arg(reply.error().message());
}

QStringList namesOf(const QList<InputDevice>& devices)
{
    QStringList names;
    for (const InputDevice& d : devices)
        names << QStringLiteral("%1 %2 %3").arg(d.id, d.name, d.tablet ? "tablet" : "touch");
    names.sort();
    return names;
}

} // namespace

class KdeInputMapperTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_kwin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_kwin.start(QStringLiteral(ORVANE_HARNESS_DIR "/fake_kwin_input.py"),
                     {"--output", "Virtual-1", "--output", "Virtual-2", "--device",
                      "event5=touch:ELAN Touchscreen", "--device", "event7=tablet:Wacom One Pen", "--device",
                      "event2=pointer:USB Mouse"});
        QVERIFY(m_kwin.waitForReadyRead(20000));
        QCOMPARE(m_kwin.readLine().trimmed(), QByteArray("READY"));
    }

    void cleanup()
    {
        m_kwin.kill();
        m_kwin.waitForFinished();
        QTRY_VERIFY(
            !QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.KWin")));
    }

    void listsKWinsTouchScreensAndTabletTools()
    {
        KdeInputMapper mapper;
        QTRY_COMPARE(namesOf(mapper.devices()),
                     QStringList({"event5 ELAN Touchscreen touch", "event7 Wacom One Pen tablet"}));

        // A device KWin adds, and one it removes, change the list.
        QSignalSpy changed(&mapper, &InputMapper::devicesChanged);
        QDBusInterface control(QStringLiteral("com.kelvora.FakeKWin"),
                               QStringLiteral("/com/kelvora/FakeKWin"),
                               QStringLiteral("com.kelvora.FakeKWin1"));
        QVERIFY(control.call(QStringLiteral("AddDevice"), "event9", "touch", "Goodix Touch").type() !=
                QDBusMessage::ErrorMessage);
        QVERIFY(control.call(QStringLiteral("RemoveDevice"), "event5").type() != QDBusMessage::ErrorMessage);
        QTRY_COMPARE(namesOf(mapper.devices()),
                     QStringList({"event7 Wacom One Pen tablet", "event9 Goodix Touch touch"}));
        QVERIFY(changed.count() >= 2);
    }

    void tellsKWinTheOutputAndUntiesIt()
    {
        KdeInputMapper mapper;
        QTRY_COMPARE(mapper.devices().size(), 2);
        const std::optional<InputDevice> pen =
            findInputDevice(mapper.devices(), QStringLiteral("Wacom One Pen"));
        QVERIFY(pen);
        DisplayInfo output;
        output.connector = QStringLiteral("Virtual-2");
        mapper.map(*pen, output);
        QTRY_COMPARE(outputNameOf(QStringLiteral("event7")), QStringLiteral("Virtual-2"));
        QCOMPARE(outputNameOf(QStringLiteral("event5")), QString()); // the other device is left alone
        mapper.clear(*pen);
        QTRY_COMPARE(outputNameOf(QStringLiteral("event7")), QString());
    }

private:
    QProcess m_kwin;
};

QTEST_GUILESS_MAIN(KdeInputMapperTest)
#include "kde_input_mapper_test.moc"
