// GNOME's input mapping through real GSettings: the schemas Debian installs, a
// keyfile backend in the test's own configuration folder, read back by the
// `gsettings` tool as another program would. The devices come from a fake
// sys/class/input tree.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "fake_input_sysfs.h"
#include "platform/input/gnome_input_mapper.h"
#include "platform/input/sysfs_input_devices.h"

namespace {

const FakeInputSysfs::Device kTouchscreen{"input3", "ELAN Touchscreen", "04f3", "2234", "2", "3", ""};
const FakeInputSysfs::Device kPenDisplay{"input7", "Wacom One Pen Display Pen", "056a", "03a6", "2",
                                         "3",      FakeInputSysfs::penKeys()};

QString gsettingsGet(const QString& schemaAndPath)
{
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schemaAndPath, QStringLiteral("output")});
    if (!tool.waitForFinished(10000))
        return QStringLiteral("(gsettings did not finish)");
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(tool.readAllStandardError()).trimmed();
}

} // namespace

class GnomeInputMapperTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_sysfs.isValid());
        // Before GLib picks its settings backend, at the first use.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("ORVANE_SYSFS_ROOT", m_sysfs.root().toUtf8());
        if (!QFile::exists(
                QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.desktop.peripherals.gschema.xml")))
            QSKIP("gsettings-desktop-schemas is not installed");
        QVERIFY(m_sysfs.add(kTouchscreen));
        QVERIFY(m_sysfs.add(kPenDisplay));
        // Not for a display: a touchpad (absolute, not direct, no pen), a mouse,
        // and a device whose vendor could not go into a settings path.
        QVERIFY(m_sysfs.add({"input4", "SYNA Touchpad", "06cb", "7e7e", "1", "3", ""}));
        QVERIFY(m_sysfs.add({"input5", "USB Mouse", "046d", "c077", "0", "0", ""}));
        QVERIFY(m_sysfs.add({"input6", "Odd Touch", "../x", "0001", "2", "3", ""}));
    }

    void listsTouchScreensAndPensOnly()
    {
        QStringList names;
        for (const InputDevice& d : GnomeInputMapper().devices())
            names << QStringLiteral("%1 %2 %3").arg(d.name, d.id, d.tablet ? "tablet" : "touch");
        QCOMPARE(names, QStringList({"ELAN Touchscreen 04f3:2234 touch",
                                     "Wacom One Pen Display Pen 056a:03a6 tablet"}));
    }

    void writesTheOutputKeyOfEachDevice_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("settings");
        QTest::newRow("touch screen") << "ELAN Touchscreen"
                                      << "org.gnome.desktop.peripherals.touchscreen:/org/gnome/desktop/"
                                         "peripherals/touchscreens/04f3:2234/";
        QTest::newRow("pen display")
            << "Wacom One Pen Display Pen"
            << "org.gnome.desktop.peripherals.tablet:/org/gnome/desktop/peripherals/tablets/056a:03a6/";
    }

    void writesTheOutputKeyOfEachDevice()
    {
        QFETCH(QString, device);
        QFETCH(QString, settings);
        GnomeInputMapper mapper;
        const std::optional<InputDevice> found = findInputDevice(mapper.devices(), device);
        QVERIFY(found);
        DisplayInfo output;
        output.connector = QStringLiteral("DP-2");
        output.vendor = QStringLiteral("GSM");
        output.product = QStringLiteral("LG HDR 4K");
        output.serial = QStringLiteral("0x0001e240");

        QCOMPARE(gsettingsGet(settings), QStringLiteral("['', '', '']"));
        mapper.map(*found, output);
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet(settings),
                                  QStringLiteral("['GSM', 'LG HDR 4K', '0x0001e240']"), 10000);
        mapper.clear(*found);
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet(settings), QStringLiteral("['', '', '']"), 10000);
    }

    void bitmapsAreReadAsTheKernelWritesThem()
    {
        QVERIFY(sysfs_input::bitmapHas(QStringLiteral("3"), 0));
        QVERIFY(sysfs_input::bitmapHas(QStringLiteral("3"), 1));
        QVERIFY(!sysfs_input::bitmapHas(QStringLiteral("3"), 2));
        QVERIFY(sysfs_input::bitmapHas(QStringLiteral("401 0 0 0 0 0"), 0x140));
        QVERIFY(!sysfs_input::bitmapHas(QStringLiteral("401 0 0 0 0 0"), 0x141));
        QVERIFY(!sysfs_input::bitmapHas(QStringLiteral("1"), 64));
        QVERIFY(!sysfs_input::bitmapHas(QString(), 0));
    }

private:
    QTemporaryDir m_config;
    FakeInputSysfs m_sysfs;
};

QTEST_GUILESS_MAIN(GnomeInputMapperTest)
#include "gnome_input_mapper_test.moc"
