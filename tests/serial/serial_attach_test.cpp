// Serial sensors end to end, in real time: orvane-sim-sensor on pseudo-terminals
// presented as USB-serial ports by a fake sysfs tree, the real port layer and
// controller, and a fake notification server on a private bus.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTest>
#include <memory>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "core/process_values.h"
#include "core/sensor_id.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "fake_sysfs.h"
#include "file_modes_obeyed.h"
#include "links/comm_class.h"
#include "log_capture.h"
#include "platform/notifications/freedesktop_notifier.h"
#include "platform/serial/sysfs_serial_port_manager.h"
#include "platform/translations/app_translations.h"
#include "private_session_bus.h"
#include "read_thief.h"
#include "status/error_msg_maner.h"
#include "sim_sensor_process.h"
#include "temporary_config_home.h"

// The test starts servers and simulators with QProcess after Qt's D-Bus thread
// runs; fork-then-exec is safe, so ThreadSanitizer need not refuse it.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }

namespace {

LogCapture g_log;

QStringList logLines() { return g_log.lines(); }

qsizetype firstLineWith(const QString& text)
{
    const QStringList lines = logLines();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

bool hasError(int code)
{
    return process::errorMsgManer() &&
           process::errorMsgManer()->errorMsgMapTable().contains(QString::number(code));
}

// The program under test: port layer, notifier and controller over the tree.
struct Rig {
    explicit Rig(const FakeSysfs& tree, const QString& busAddress)
        : bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("attach-test")))
    {
        qputenv("ORVANE_SYSFS_ROOT", tree.root().toLocal8Bit());
        qputenv("ORVANE_DEV_ROOT", tree.root().toLocal8Bit());
        ports = std::make_unique<SysfsSerialPortManager>();
        notifier = std::make_unique<FreedesktopNotifier>(bus);
        ViewController::Platform platform;
        platform.serialPortManager = ports.get();
        platform.notifier = notifier.get();
        controller = std::make_unique<ViewController>(platform);
        process::setCurrentController(controller.get());
        controller->viewDidLoad();
    }

    ~Rig()
    {
        // Tear down what is left, as a closure would.
        while (!tablesOf(*controller).pPortCommClassMap.empty())
            controller->serialPortWasClosed(tablesOf(*controller).pPortCommClassMap.begin()->first);
        process::setCurrentController(nullptr);
        controller.reset();
        notifier.reset();
        ports.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("attach-test"));
    }

    std::set<QString> sensors()
    {
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        std::set<QString> ids;
        for (const auto& sensor : tablesOf(*controller).pSensorArray)
            ids.insert(sensor->sensorIDStr);
        return ids;
    }

    std::size_t links() const { return tablesOf(*controller).pPortCommClassMap.size(); }

    SerialPortPtr port(const QString& name)
    {
        for (const SerialPortPtr& p : ports->availablePorts())
            if (p->name() == name)
                return p;
        return nullptr;
    }

    std::shared_ptr<CommClass> linkOf(const QString& name)
    {
        for (const auto& [raw, entry] : tablesOf(*controller).pPortCommClassMap)
            if (raw->name() == name)
                return entry.second;
        return nullptr;
    }

    QDBusConnection bus;
    std::unique_ptr<SysfsSerialPortManager> ports;
    std::unique_ptr<FreedesktopNotifier> notifier;
    std::unique_ptr<ViewController> controller;
};

} // namespace

class SerialAttachTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUpAttachesTheSensorPortsOnly();
    void pluggedSensorIsRegisteredAndItsUnplugNotified();
    void otherPortsAreLeftAloneButTheirUnplugIsNotified();
    void aPortNameWithControlCharactersIsShownEscaped();
    void linksWithoutAnAnswerAreTornDownAtTheirTimeOut();
    void sensorRepluggedUnderTheSameNameIsAttached();
    void portOpenedBeforeItsPermissionArrivesOpensWhenItDoes();
    void aReadThatFindsNothingKeepsTheSensor();

private:
    // A simulator that lives until cleanup, so its log can be printed there.
    SimSensorProcess& startSim(const char* name, const QStringList& arguments = {})
    {
        m_sims.emplace_back(name, std::make_unique<SimSensorProcess>(arguments));
        return *m_sims.back().second;
    }

    std::unique_ptr<FakeSysfs> m_tree;
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<FakeNotificationServer> m_server;
    std::vector<std::pair<QString, std::unique_ptr<SimSensorProcess>>> m_sims;
    TemporaryConfigHome m_config;
};

void SerialAttachTest::initTestCase()
{
    QVERIFY(m_config.use());
    qputenv("LANG", "C");
    installAppTranslations(QLocale(QLocale::English));
    g_log.install();
}

void SerialAttachTest::init()
{
    g_log.clear();
    m_sims.clear();
    m_tree = std::make_unique<FakeSysfs>();
    QVERIFY(m_tree->isValid());
    m_bus = std::make_unique<PrivateSessionBus>();
    QVERIFY(m_bus->isValid());
    m_server = std::make_unique<FakeNotificationServer>(m_bus->address());
    QVERIFY2(m_server->isValid(), qPrintable(m_server->log()));
}

void SerialAttachTest::cleanup()
{
    if (QTest::currentTestFailed()) {
        g_log.print();
        for (auto& [name, sim] : m_sims)
            fprintf(stderr, "---- %s ----\n%s\n", qPrintable(name), qPrintable(sim->log()));
        fprintf(stderr, "---- notification server ----\n%s\n", qPrintable(m_server->log()));
    }
    m_sims.clear();
    m_server.reset();
    m_bus.reset();
    m_tree.reset();
}

void SerialAttachTest::startUpAttachesTheSensorPortsOnly()
{
    SimSensorProcess& first = startSim("first", {"--uid", "0x1111"});
    SimSensorProcess& second = startSim("second", {"--uid", "0x2222"});
    SimSensorProcess& other = startSim("other", {"--uid", "0x3333"});
    QVERIFY(first.isValid() && second.isValid() && other.isValid());
    QVERIFY(m_tree->plug("ttyUSB0", "usb-serial", first.tty()));
    QVERIFY(m_tree->plug("ttyUSB1", "usb-serial", second.tty()));
    QVERIFY(m_tree->plug("ttyACM0", "usb", other.tty()));

    Rig rig(*m_tree, m_bus->address());
    QCOMPARE(rig.links(), std::size_t(2));
    QVERIFY(rig.port("usbserial-ttyUSB0")->isOpen());
    QVERIFY(rig.port("usbserial-ttyUSB1")->isOpen());
    QVERIFY(!rig.port("ttyACM0")->isOpen());

    const std::set<QString> expected{sensorIdString(0x1111), sensorIdString(0x2222)};
    QTRY_VERIFY_WITH_TIMEOUT(rig.sensors() == expected, 10000);
    QVERIFY2(!other.log().contains("received"), qPrintable(other.log()));
}

void SerialAttachTest::pluggedSensorIsRegisteredAndItsUnplugNotified()
{
    Rig rig(*m_tree, m_bus->address());
    QCOMPARE(rig.links(), std::size_t(0));

    SimSensorProcess& sensor = startSim("sensor", {"--uid", "0x0A01"});
    QVERIFY(sensor.isValid());
    QVERIFY(m_tree->plug("ttyUSB2", "usb-serial", sensor.tty()));
    QTRY_COMPARE(rig.links(), std::size_t(1));
    QVERIFY(logLines().contains("orvane.serial: Ports were connected: usbserial-ttyUSB2"));
    const std::weak_ptr<CommClass> link = rig.linkOf("usbserial-ttyUSB2");
    QTRY_VERIFY_WITH_TIMEOUT(rig.sensors() == std::set<QString>{QStringLiteral("1a000000")}, 10000);

    // Pull the cable: the sensor's end goes, then the port leaves the system.
    sensor.quit();
    QVERIFY(m_tree->unplug("ttyUSB2"));
    QTRY_COMPARE(rig.links(), std::size_t(0));
    QTRY_VERIFY(rig.sensors().empty());
    QTRY_VERIFY(link.expired()); // both of its threads have ended
    // The notice comes first; the closure that ends the link follows.
    const qsizetype notice = firstLineWith("Ports were disconnected: usbserial-ttyUSB2");
    const qsizetype teardown = firstLineWith("Serial port usbserial-ttyUSB2 closed; link");
    QVERIFY2(notice >= 0 && teardown > notice, qPrintable(logLines().join('\n')));

    QTRY_COMPARE(m_server->calls("Notify").size(), 1);
    const QJsonObject shown = m_server->calls("Notify").front();
    QCOMPARE(shown.value("summary").toString(), QStringLiteral("Serial Port Disconnected"));
    QCOMPARE(shown.value("body").toString(),
             QStringLiteral("Serial Port usbserial-ttyUSB2 was disconnected from your computer."));
    QVERIFY(shown.value("hints").toObject().value("suppress-sound").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->calls("CloseNotification").size(), 1, 8000);
    const QJsonObject withdrawn = m_server->calls("CloseNotification").front();
    QCOMPARE(withdrawn.value("id").toInt(), shown.value("id").toInt());
    const double shownFor = withdrawn.value("time").toDouble() - shown.value("time").toDouble();
    QVERIFY2(shownFor >= 2.9, qPrintable(QString::number(shownFor)));
    QVERIFY(logLines().contains("orvane.serial: Ports were disconnected: usbserial-ttyUSB2"));
}

void SerialAttachTest::otherPortsAreLeftAloneButTheirUnplugIsNotified()
{
    SimSensorProcess& present = startSim("present");
    SimSensorProcess& plugged = startSim("plugged");
    QVERIFY(m_tree->plug("USBSERIAL0", "usb", present.tty()));
    Rig rig(*m_tree, m_bus->address());
    QVERIFY(m_tree->plug("USBSERIAL1", "usb", plugged.tty()));
    QTRY_VERIFY(rig.port("USBSERIAL1") != nullptr);
    QCOMPARE(rig.links(), std::size_t(0));
    QVERIFY(!rig.port("USBSERIAL0")->isOpen());
    QVERIFY(!rig.port("USBSERIAL1")->isOpen());

    QVERIFY(m_tree->unplug("USBSERIAL0"));
    QTRY_COMPARE(m_server->calls("Notify").size(), 1);
    QCOMPARE(m_server->calls("Notify").front().value("body").toString(),
             QStringLiteral("Serial Port USBSERIAL0 was disconnected from your computer."));
    QVERIFY(rig.port("USBSERIAL0") == nullptr);
    QCOMPARE(rig.links(), std::size_t(0));
}

// A device node's name is anyone's to choose: it reaches the log and the
// notification as one line, its control characters escaped.
void SerialAttachTest::aPortNameWithControlCharactersIsShownEscaped()
{
    SimSensorProcess& present = startSim("odd");
    const QString odd = QStringLiteral("ttyODD\x1b[31m\nforged: line");
    QVERIFY(m_tree->plug(odd, "usb", present.tty()));
    Rig rig(*m_tree, m_bus->address());
    QVERIFY(m_tree->unplug(odd));
    QTRY_COMPARE(m_server->calls("Notify").size(), 1);
    QCOMPARE(
        m_server->calls("Notify").front().value("body").toString(),
        QStringLiteral("Serial Port ttyODD\\u001b[31m\\nforged: line was disconnected from your computer."));
    QVERIFY(firstLineWith(QStringLiteral("Ports were disconnected: ttyODD\\u001b[31m\\nforged")) >= 0);
    for (const QString& line : logLines())
        QVERIFY2(!line.contains(u'\x1b') && !line.contains(u'\n'),
                 qPrintable(line.toUtf8().toPercentEncoding(" :")));
}

void SerialAttachTest::linksWithoutAnAnswerAreTornDownAtTheirTimeOut()
{
    Rig rig(*m_tree, m_bus->address());
    SimSensorProcess& silent = startSim("silent", {"--silent"});
    QVERIFY(silent.isValid());
    QElapsedTimer sincePlug;
    sincePlug.start();
    QVERIFY(m_tree->plug("ttyUSB4", "usb-serial", silent.tty()));
    // A node that is no tty: the open fails, and no closure will ever be reported.
    QVERIFY(m_tree->addSysfsEntry("ttyUSB5", "usb-serial"));
    QVERIFY(m_tree->addBrokenDeviceNode("ttyUSB5"));
    QTRY_COMPARE(rig.links(), std::size_t(2));
    QVERIFY(rig.port("usbserial-ttyUSB4")->isOpen());
    QVERIFY(!rig.port("usbserial-ttyUSB5")->isOpen());
    bool openFailureLogged = false;
    for (const QString& line : logLines())
        openFailureLogged |= line.startsWith("orvane.serial: Serial port usbserial-ttyUSB5") &&
                             line.contains("could not be opened");
    QVERIFY(openFailureLogged);

    QTRY_COMPARE_WITH_TIMEOUT(rig.links(), std::size_t(0), 30000);
    QVERIFY(sincePlug.elapsed() >= 19000);
    QVERIFY(!rig.port("usbserial-ttyUSB4")->isOpen());
    QVERIFY(rig.sensors().empty());
    // Asked at about 5, 10 and 15 s.
    QCOMPARE(silent.log().count("device-information request not answered"), 3);
}

// Unplugged and another sensor plugged in under the same name at once: the old
// one's removal is noticed and the new one is attached and registered.
void SerialAttachTest::sensorRepluggedUnderTheSameNameIsAttached()
{
    Rig rig(*m_tree, m_bus->address());
    SimSensorProcess& first = startSim("first", {"--uid", "0x0D04"});
    QVERIFY(m_tree->plug("ttyUSB7", "usb-serial", first.tty()));
    QTRY_VERIFY_WITH_TIMEOUT(rig.sensors() == std::set<QString>{sensorIdString(0x0D04)}, 10000);

    SimSensorProcess& second = startSim("second", {"--uid", "0x0E05"});
    QVERIFY(second.isValid());
    first.quit();
    QVERIFY(m_tree->unplug("ttyUSB7"));
    QVERIFY(m_tree->plug("ttyUSB7", "usb-serial", second.tty()));

    QTRY_VERIFY_WITH_TIMEOUT(rig.sensors() == std::set<QString>{sensorIdString(0x0E05)}, 15000);
    QCOMPARE(rig.links(), std::size_t(1));
    QTRY_COMPARE(m_server->calls("Notify").size(), 1);
}

// A node that appears before udev gives it its group: refused at first, opened
// as soon as its mode lets us, and the no-access notice goes.
void SerialAttachTest::portOpenedBeforeItsPermissionArrivesOpensWhenItDoes()
{
    SimSensorProcess& sensor = startSim("sensor", {"--uid", "0x0C03"});
    QVERIFY(sensor.isValid());
    const FileModesObeyed modes;
    if (!modes)
        QSKIP("cannot give up root's right to ignore file modes");
    Rig rig(*m_tree, m_bus->address());
    QVERIFY(QFile::setPermissions(sensor.tty(), {}));
    QVERIFY(m_tree->plug("ttyUSB6", "usb-serial", sensor.tty()));
    QTRY_COMPARE(rig.links(), std::size_t(1));
    QVERIFY(!rig.port("usbserial-ttyUSB6")->isOpen());
    QVERIFY(hasError(error_code::SerialPermission));

    QTest::qWait(400); // udev takes a moment
    QVERIFY(QFile::setPermissions(sensor.tty(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::WriteGroup));
    QTRY_VERIFY(rig.port("usbserial-ttyUSB6")->isOpen());
    QTRY_VERIFY(!hasError(error_code::SerialPermission));
    QTRY_VERIFY_WITH_TIMEOUT(rig.sensors() == std::set<QString>{sensorIdString(0x0C03)}, 10000);
}

// A read of the sensor's port that finds nothing is no unplug: the link and
// the sensor stay, and its next report is applied at once. Made real by a
// second reader of the same terminal that takes one report first.
void SerialAttachTest::aReadThatFindsNothingKeepsTheSensor()
{
    SimSensorProcess& sensor = startSim("sensor", {"--uid", "0x0F06"});
    QVERIFY(sensor.isValid());
    ReadThief thief(sensor.tty());
    QVERIFY(m_tree->plug("ttyUSB8", "usb-serial", sensor.tty()));
    Rig rig(*m_tree, m_bus->address());
    const QString id = sensorIdString(0x0F06);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sensors() == std::set<QString>{id}, 10000);
    const std::shared_ptr<CommClass> link = rig.linkOf("usbserial-ttyUSB8");
    thief.surround();
    QVERIFY(thief.isValid());
    const auto failedReads = [] {
        return logLines().filter("Serial port usbserial-ttyUSB8 encountered an error: a read failed").size();
    };

    for (int attempt = 0; attempt < 5 && failedReads() == 0; ++attempt) {
        thief.arm();
        const int before = thief.stolen();
        sensor.command("orient 3");
        QTRY_VERIFY(thief.stolen() > before);
        QTest::qWait(100);
    }
    QCOMPARE(failedReads(), 1);

    sensor.command("orient 2");
    const auto orientation = [&rig] {
        const auto tables = tablesOf(*rig.controller);
        const std::lock_guard lock(tables.pAccCriticical);
        return tables.pSensorArray.size() == 1 ? tables.pSensorArray.front()->orientaitonValue : -1;
    };
    QTRY_COMPARE(orientation(), 2);
    QCOMPARE(rig.linkOf("usbserial-ttyUSB8"), link);
    QVERIFY(rig.port("usbserial-ttyUSB8")->isOpen());
    QCOMPARE(logLines().filter("hung up").size(), 0);
    QCOMPARE(failedReads(), 1);
}

QTEST_GUILESS_MAIN(SerialAttachTest)
#include "serial_attach_test.moc"
