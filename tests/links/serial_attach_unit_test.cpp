// Attach and teardown on the controller over recording ports: which ports get
// a link, what a port without access shows, and where bytes go.
#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "codec/protocol.h"
#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "links/comm_class.h"
#include "manual_link_clock.h"
#include "platform/log_safe.h"
#include "recording_serial_port.h"
#include "sensor_frames.h"
#include "settings/device_key_setting.h"
#include "status/error_msg_maner.h"
#include "wait_until.h"

namespace {

class SerialAttachUnitTest : public ::testing::Test {
protected:
    SerialAttachUnitTest()
    {
        controller.viewDidLoad();
        process::setCurrentController(&controller);
    }
    ~SerialAttachUnitTest() override
    {
        while (!tablesOf(controller).pPortCommClassMap.empty())
            controller.serialPortWasClosed(tablesOf(controller).pPortCommClassMap.begin()->first);
        process::setCurrentController(nullptr);
    }

    std::size_t sensorCount()
    {
        const std::lock_guard lock(tablesOf(controller).pAccCriticical);
        return static_cast<std::size_t>(tablesOf(controller).pSensorArray.size());
    }

    ViewController controller{ViewController::Platform{}};
};

QByteArray deviceInfoBytes(std::int64_t uid)
{
    DeviceInfoReport report;
    report.uid = uid;
    const Bytes frame = *MakeDeviceInfoReportFrame(report, settings::readDeviceKey());
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

TEST_F(SerialAttachUnitTest, OnlyPortsNamedUsbserialGetALink)
{
    struct Case {
        const char* name;
        bool attached;
    };
    const Case cases[] = {{"usbserial-ttyUSB0", true},  {"usbserialA", true}, {"USBSERIAL-ttyUSB1", false},
                          {"Usbserial-ttyUSB2", false}, {"ttyUSB3", false},   {"ttyS0", false}};
    QList<SerialPortPtr> ports;
    for (const Case& c : cases)
        ports << std::make_shared<RecordingSerialPort>(QString::fromLatin1(c.name));
    controller.postUserNotificationForConnectedPorts(ports);

    for (qsizetype i = 0; i < ports.size(); ++i) {
        auto* port = static_cast<RecordingSerialPort*>(ports[i].get());
        EXPECT_EQ(port->openCalls(), cases[i].attached ? 1 : 0) << cases[i].name;
        EXPECT_EQ(tablesOf(controller).pPortCommClassMap.count(port), cases[i].attached ? 1u : 0u)
            << cases[i].name;
    }
}

QStringList g_logged;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) { g_logged << message; }

// A port's name is outside input: in the log it can neither start a line of
// its own nor make one line of its 64 kB.
TEST_F(SerialAttachUnitTest, HostilePortNamesStayInsideTheirLogLines)
{
    const QString forged = QStringLiteral("usbserial-x\norvane.attach: Sensor 1 registered\r\x1b[2J");
    const QString huge = QStringLiteral("usbserial-") + QString(65536, u'A');
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    QList<SerialPortPtr> ports{std::make_shared<RecordingSerialPort>(forged),
                               std::make_shared<RecordingSerialPort>(huge)};
    controller.postUserNotificationForConnectedPorts(ports);
    for (const SerialPortPtr& port : ports)
        controller.serialPortWasClosed(port.get());
    qInstallMessageHandler(previous);

    ASSERT_FALSE(g_logged.isEmpty());
    bool sawForged = false;
    for (const QString& line : g_logged) {
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r') || line.contains(QChar(0x1b)))
            << line.toStdString();
        EXPECT_LT(line.size(), 1000) << line.left(200).toStdString();
        sawForged = sawForged || line.contains(QLatin1String("usbserial-x\\norvane.attach"));
    }
    EXPECT_TRUE(sawForged) << g_logged.join(u'|').left(2000).toStdString();
}

TEST(LogSafe, EscapesWhatCouldForgeOrHideAndCutsTheRest)
{
    struct Case {
        const char* name;
        QString text;
        QString logged;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair
    const Case cases[] = {
        {"plain and Chinese names as they are", QString::fromUtf8("Zenta 传感器"),
         QString::fromUtf8("Zenta 传感器")},
        {"a backslash doubled, so an escape cannot be faked", "a\\nb", "a\\\\nb"},
        {"tab, escape and DEL", "a\tb\x1b[2J\x7f", "a\\tb\\u001b[2J\\u007f"},
        {"a right-to-left override and a line separator", QString::fromUtf8("a\u202Eb\u2028c"),
         "a\\u202eb\\u2028c"},
        {"64 characters kept", QString(70, u'x'), QString(64, u'x') + "... (70 characters)"},
        {"a pair at the cut kept whole", QString(63, u'x') + emoji + "yz",
         QString(63, u'x') + "... (67 characters)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logSafe(c.text).toStdString(), c.logged.toStdString()) << c.name;
}

TEST_F(SerialAttachUnitTest, PortWithoutAccessNamesTheGroupThatOwnsItsNode)
{
    // A node owned by a group other than root ("daemon" on every Debian system).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile file(node);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct group* daemonGroup = ::getgrnam("daemon");
    ASSERT_NE(daemonGroup, nullptr);
    if (::chown(QFile::encodeName(node).constData(), static_cast<uid_t>(-1), daemonGroup->gr_gid) != 0)
        GTEST_SKIP() << "cannot give the node to group daemon (not root)";

    struct Case {
        QString devicePath;
        QStringList expected;
        QStringList unexpected;
    };
    const Case cases[] = {
        {node,
         {QStringLiteral("\"daemon\" group"), QStringLiteral("usermod -aG daemon")},
         {QStringLiteral("dialout")}},
        // A node that cannot be read names no group to join.
        {dir.filePath(QStringLiteral("gone")),
         {QStringLiteral("administrator")},
         {QStringLiteral("usermod")}},
    };
    const QString key = QString::number(error_code::SerialPermission);
    for (const Case& c : cases) {
        const auto port = std::make_shared<RecordingSerialPort>(QStringLiteral("usbserial-ttyUSB0"), false,
                                                                SerialPort::OpenFailure::PermissionDenied);
        port->setDevicePath(c.devicePath);
        controller.postUserNotificationForConnectedPorts({port});

        // The link stays until its time-out, as for any port that did not open.
        EXPECT_EQ(tablesOf(controller).pPortCommClassMap.count(port.get()), 1u);
        const QString message = process::errorMsgManer()->errorMsgMapTable().value(key);
        EXPECT_TRUE(message.contains(c.devicePath)) << message.toStdString();
        for (const QString& part : c.expected)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        for (const QString& part : c.unexpected)
            EXPECT_FALSE(message.contains(part)) << message.toStdString();
        controller.serialPortsWereDisconnected({port});
    }
}

TEST_F(SerialAttachUnitTest, NoAccessNoticeStaysWhileARefusingPortIsPluggedIn)
{
    const QString key = QString::number(error_code::SerialPermission);
    const auto hasNotice = [&] { return process::errorMsgManer()->errorMsgMapTable().contains(key); };
    const auto refusing = [](const char* name) {
        return std::make_shared<RecordingSerialPort>(QString::fromLatin1(name), false,
                                                     SerialPort::OpenFailure::PermissionDenied);
    };
    const auto first = refusing("usbserial-ttyUSB0");
    const auto second = refusing("usbserial-ttyUSB1");
    controller.postUserNotificationForConnectedPorts({first, second});
    ASSERT_TRUE(hasNotice());

    // Another port opening says nothing about the two that refused.
    controller.postUserNotificationForConnectedPorts(
        {std::make_shared<RecordingSerialPort>(QStringLiteral("usbserial-ttyUSB2"))});
    EXPECT_TRUE(hasNotice());

    controller.serialPortsWereDisconnected({first});
    EXPECT_TRUE(hasNotice());
    controller.serialPortsWereDisconnected({second});
    EXPECT_FALSE(hasNotice());
}

TEST_F(SerialAttachUnitTest, ClosureTearsTheLinkDownAndLaterBytesAreDropped)
{
    const auto port = std::make_shared<RecordingSerialPort>(QStringLiteral("usbserial-ttyUSB0"));
    controller.postUserNotificationForConnectedPorts({port});
    const std::weak_ptr<CommClass> link = tablesOf(controller).pPortCommClassMap.at(port.get()).second;

    DeviceInfoReport report;
    report.uid = 0x0A01;
    const Bytes frame = *MakeDeviceInfoReportFrame(report, settings::readDeviceKey());
    const QByteArray bytes(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    emit port->dataReceived(bytes);
    EXPECT_EQ(sensorCount(), 1u);

    port->close(); // reports the closure
    EXPECT_TRUE(tablesOf(controller).pPortCommClassMap.empty());
    EXPECT_EQ(sensorCount(), 0u);
    EXPECT_TRUE(waitUntil([&] { return link.expired(); })) << "link threads did not end";

    emit port->dataReceived(bytes); // no link any more: dropped
    EXPECT_EQ(sensorCount(), 0u);
}

TEST_F(SerialAttachUnitTest, ReportsBeforeTheControllerIsPublishedAreDropped)
{
    const auto port = std::make_shared<RecordingSerialPort>(QStringLiteral("usbserial-ttyUSB0"));
    controller.postUserNotificationForConnectedPorts({port});

    DeviceInfoReport report;
    report.uid = 0x0A01;
    const Bytes info = *MakeDeviceInfoReportFrame(report, settings::readDeviceKey());
    const QByteArray infoBytes(reinterpret_cast<const char*>(info.data()),
                               static_cast<qsizetype>(info.size()));
    const QByteArray orientation = QByteArray::fromHex("1601000301000002");

    process::setCurrentController(nullptr);
    emit port->dataReceived(infoBytes);
    emit port->dataReceived(orientation);
    EXPECT_EQ(sensorCount(), 0u);

    process::setCurrentController(&controller);
    emit port->dataReceived(infoBytes);
    emit port->dataReceived(orientation);
    ASSERT_EQ(sensorCount(), 1u);
    const std::lock_guard lock(tablesOf(controller).pAccCriticical);
    EXPECT_EQ(tablesOf(controller).pSensorArray.front()->orientaitonValue, 2);
}

// A port that reports a second identity (line noise can make one that passes
// the checksum): the link keeps the sensor its first report named, its
// orientation still reaches that sensor, and the link's end removes it.
TEST_F(SerialAttachUnitTest, ALinkKeepsTheSensorItsFirstReportNamed)
{
    const auto port = std::make_shared<RecordingSerialPort>(QStringLiteral("usbserial-ttyUSB0"));
    controller.postUserNotificationForConnectedPorts({port});
    emit port->dataReceived(deviceInfoBytes(0x0A01));
    emit port->dataReceived(deviceInfoBytes(0x0B02));
    emit port->dataReceived(QByteArray::fromHex("1601000301000002"));
    {
        const auto tables = tablesOf(controller);
        const std::lock_guard lock(tables.pAccCriticical);
        ASSERT_EQ(tables.pSensorArray.size(), 1);
        EXPECT_EQ(tables.pSensorArray.front()->sensorIDStr, QStringLiteral("1a000000"));
        EXPECT_EQ(tables.pSensorArray.front()->orientaitonValue, 2);
    }

    port->close();
    EXPECT_EQ(sensorCount(), 0u);
}

// At quit the controller goes while a link still waits for its sensor: the
// link's threads end with it, so no time-out comes after it.
TEST(SerialAttachAtQuit, ALinkWaitingForItsSensorEndsWithTheController)
{
    const auto clock = std::make_shared<ManualLinkClock>();
    const auto port = std::make_shared<RecordingSerialPort>(QStringLiteral("usbserial-ttyUSB0"), false,
                                                            SerialPort::OpenFailure::Other);
    std::weak_ptr<CommClass> link;
    {
        ViewController::Platform platform;
        platform.linkClock = clock;
        auto controller = std::make_unique<ViewController>(platform);
        controller->viewDidLoad();
        controller->postUserNotificationForConnectedPorts({port});
        link = tablesOf(*controller).pPortCommClassMap.at(port.get()).second;
        ASSERT_TRUE(clock->waitForSleep(1));
        controller.reset();
    }
    EXPECT_TRUE(link.expired()) << link.use_count() << " owners left";
    // Past the window: nothing is left to time out.
    clock->advance(5 * CommClass::kControlPeriodMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(port->closeCalls(), 0);
}

} // namespace
