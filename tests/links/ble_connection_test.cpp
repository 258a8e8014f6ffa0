// The BLE link's threads on a hand-driven clock, writing through a fake
// central, reporting to a real controller.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/process_values.h"
#include "core/sensor_id.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "fake_ble_central.h"
#include "links/ble_connection.h"
#include "links/comm_class.h"
#include "log_capture.h"
#include "manual_link_clock.h"
#include "report_bytes.h"
#include "sensor_frames.h"
#include "settings/device_key_setting.h"
#include "settings/settings_store.h"
#include "wait_until.h"

namespace {

const QString kAddress = QStringLiteral("AA:BB:CC:DD:EE:01");
const QByteArray kRequestOnWire = QByteArray::fromHex("1601010104FAFD00000000");
constexpr std::int64_t kUid = 0x07060504030201;

QByteArray deviceInfoReport() { return deviceInfoReportOf(kUid); }

class BleConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.install();
        settings::write(settings::BLEDeviceList, kAddress + QStringLiteral("=Zenta"));
        controller = std::make_unique<ViewController>(ViewController::Platform{});
        controller->viewDidLoad();
        process::setCurrentController(controller.get());
        QObject::connect(controller.get(), &ViewController::bleConnectingIndicatorChanged,
                         [this](bool visible) { recordsCleared += visible ? 0 : 1; });
        drain();
        recordsCleared = 0;
        link = makeLink();
        weakLink = link;
        connecting();
        link->MyIni();
    }

    void TearDown() override
    {
        if (link)
            link->MyExit();
        link.reset();
        // Every link the test made, not only the fixture's: a thread still running
        // would reach the controller below after it is gone.
        EXPECT_TRUE(waitUntil([this] {
            return std::all_of(madeLinks.begin(), madeLinks.end(), [](const auto& m) { return m.expired(); });
        })) << "a link thread did not end";
        // The ended threads last touched the tables under this lock; taking it
        // orders their work before the controller goes (the expiry alone does not).
        {
            const std::lock_guard lock(tablesOf(*controller).pBleListAccLock);
        }
        process::setCurrentController(nullptr);
        controller.reset();
        if (HasFailure())
            log.print();
    }

    // Each link a test makes goes through here, so TearDown waits for its threads.
    template <typename Link> std::shared_ptr<Link> tracked(std::shared_ptr<Link> fresh)
    {
        madeLinks.emplace_back(fresh);
        return fresh;
    }

    std::shared_ptr<BLEConnection> makeLink()
    {
        auto made = tracked(BLEConnection::create(&central, clock));
        made->setMyPeripheral(peripheral);
        made->setMBCharacteristic(
            BleCharacteristic{QStringLiteral("FFE1"), QStringLiteral("char0011"), 0x14});
        return made;
    }

    // A connect attempt under way, as the discovery handler records it.
    void connecting()
    {
        const std::lock_guard lock(tablesOf(*controller).pBleListAccLock);
        tablesOf(*controller)
            .pConnectingBleDeviceMap.emplace(kAddress, tablesOf(*controller).pSavedBleDeviceMap.at(kAddress));
    }

    // Lets the control thread through `count` wakes, each `stepMs` after the last.
    void wakeControlThread(int count, std::uint64_t stepMs = BLEConnection::kControlPeriodMs)
    {
        for (int i = 0; i < count; ++i) {
            const int begun = clock->sleepsBegun();
            ASSERT_TRUE(clock->waitForSleep(begun));
            clock->advance(stepMs);
            ASSERT_TRUE(waitUntil([&] { return clock->sleepsBegun() > begun; }));
            drain();
        }
    }

    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::size_t writes() const { return central.writes().size(); }

    std::shared_ptr<MySensorItem> sensor()
    {
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        for (const auto& s : std::as_const(tablesOf(*controller).pSensorArray))
            if (s->sensorIDStr == sensorIdString(kUid))
                return s;
        return nullptr;
    }

    LogCapture log;
    std::shared_ptr<ManualLinkClock> clock = std::make_shared<ManualLinkClock>();
    FakeBleCentral central;
    BlePeripheralPtr peripheral = fakePeripheral(kAddress, QStringLiteral("Zenta"));
    std::unique_ptr<ViewController> controller;
    std::shared_ptr<BLEConnection> link;
    std::weak_ptr<BLEConnection> weakLink;
    std::vector<std::weak_ptr<LinkCore>> madeLinks;
    int recordsCleared = 0; // each removal that leaves no attempt hides the indicator
};

TEST_F(BleConnectionTest, SensorAnsweringTheFirstRequestRegistersOnce)
{
    wakeControlThread(1);
    ASSERT_TRUE(waitUntil([this] { return writes() == 1; }));
    const auto written = central.writes().front();
    EXPECT_EQ(written.identifier, kAddress);
    EXPECT_EQ(written.characteristic, QStringLiteral("FFE1"));
    EXPECT_EQ(written.bytes, kRequestOnWire);

    // Notifications of 20 bytes at most, as over a real link.
    const QByteArray report = deviceInfoReport();
    for (qsizetype at = 0; at < report.size(); at += 20)
        link->CacheRecvData(report.mid(at, 20));
    drain();
    ASSERT_TRUE(link->deviceInfoGetOK());
    const auto registered = sensor();
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->connectionType, kConnectionBle);
    EXPECT_TRUE(registered->fromBleFlg);
    EXPECT_TRUE(controller->GetBLEDeviceStatus(kAddress)) << "registered under another address";
    EXPECT_EQ(recordsCleared, 1);

    wakeControlThread(6);
    EXPECT_EQ(writes(), 1u) << "asked again after the answer";
    EXPECT_EQ(recordsCleared, 1);
    const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
    EXPECT_EQ(tablesOf(*controller).pSensorArray.size(), 1);
}

TEST_F(BleConnectionTest, SilentSensorIsAskedForFifteenSecondsThenItsRecordIsClearedEveryWake)
{
    // Wakes a little late, as real sleeps do: at 5, 10, 15, 20, 25 and 30 s.
    for (std::size_t wake = 1; wake <= 3; ++wake) {
        wakeControlThread(1, 5001);
        ASSERT_TRUE(waitUntil([&] { return writes() == wake; }));
        EXPECT_EQ(recordsCleared, 0);
    }
    for (int wake = 1; wake <= 3; ++wake) {
        wakeControlThread(1, 5001);
        EXPECT_EQ(recordsCleared, wake);
    }
    EXPECT_EQ(writes(), 3u);
    EXPECT_FALSE(link->stopping()) << "a BLE link keeps running after its window";
}

TEST_F(BleConnectionTest, FrameGoesOutAsOneWriteBehindTheStartByte)
{
    const QByteArray frame = QByteArray::fromHex("01020304050607080910");
    link->sendData(frame);
    ASSERT_TRUE(waitUntil([this] { return writes() == 1; }));
    const QByteArray written = central.writes().front().bytes;
    EXPECT_EQ(written.size(), 11);
    EXPECT_EQ(static_cast<unsigned char>(written.at(0)), kStartByte);
    EXPECT_EQ(written.mid(1), frame);
}

TEST_F(BleConnectionTest, PacketQueuedBeforeTheCharacteristicIsKnownIsDropped)
{
    const auto early = tracked(BLEConnection::create(&central, clock));
    early->setMyPeripheral(peripheral);
    early->MyIni();
    early->sendData(QByteArray::fromHex("0a0b"));
    ASSERT_TRUE(waitUntil(
        [this] { return log.of("orvane.ble.link").filter(QStringLiteral("packet dropped")).size() == 1; }));
    early->setMBCharacteristic(BleCharacteristic{QStringLiteral("FFE1"), QString(), 0x14});
    early->sendData(QByteArray::fromHex("0c0d"));
    ASSERT_TRUE(waitUntil([this] { return writes() >= 1; }));
    early->MyExit();
    EXPECT_EQ(central.writes().back().bytes, QByteArray::fromHex("160c0d"));
    EXPECT_EQ(writes(), 1u);
}

TEST_F(BleConnectionTest, EveryFrameOfANotificationIsHandledAtAnyLength)
{
    const QByteArray report = deviceInfoReport();
    struct Case {
        const char* name;
        QList<QByteArray> notifications;
        int callbacks; // device-information callbacks, each clearing the record
    };
    const Case cases[] = {
        {"split over two notifications", {report.left(7), report.mid(7)}, 1},
        {"two whole frames in one notification", {report + report}, 2},
        {"a notification longer than the receive buffer", {QByteArray(1500, '\0') + report}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recordsCleared = 0;
        for (const QByteArray& notification : c.notifications) {
            connecting();
            link->CacheRecvData(notification);
        }
        drain();
        EXPECT_EQ(recordsCleared, c.callbacks);
    }
}

TEST_F(BleConnectionTest, OrientationReportReachesTheRegisteredSensor)
{
    link->CacheRecvData(deviceInfoReport());
    const QByteArray report = toBytes(MakeOrientationReportFrame(1));
    link->CacheRecvData(report.left(3));
    link->CacheRecvData(report.mid(3));
    const auto registered = sensor();
    ASSERT_NE(registered, nullptr);
    const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
    EXPECT_EQ(registered->orientaitonValue, 3); // code 1
}

TEST_F(BleConnectionTest, BleLinksReadTheInstanceCounterAndSerialLinksAdvanceIt)
{
    const std::uint32_t before = process::instanceCounter.load();
    const auto second = makeLink();
    second->MyIni();
    EXPECT_EQ(link->GetDeviceIntanceID(), before);
    EXPECT_EQ(second->GetDeviceIntanceID(), before);

    const auto serial = tracked(CommClass::create(clock));
    serial->MyIni();
    EXPECT_EQ(serial->GetDeviceIntanceID(), before);
    const auto third = makeLink();
    third->MyIni();
    EXPECT_EQ(third->GetDeviceIntanceID(), before + 1);
    EXPECT_EQ(process::instanceCounter.load(), before + 1);
    second->MyExit();
    third->MyExit();
    serial->MyExit();
}

TEST_F(BleConnectionTest, ExitWhileTheSendThreadWaitsEndsTheLink)
{
    link->CacheRecvData(deviceInfoReport());
    ASSERT_NE(sensor(), nullptr);
    ASSERT_TRUE(clock->waitForSleep(1));
    drain();
    recordsCleared = 0;

    link->MyExit();
    EXPECT_EQ(sensor(), nullptr) << "sensor not removed";
    EXPECT_FALSE(controller->GetBLEDeviceStatus(kAddress));
    link.reset();
    // The clock never moves: both threads end on the wake.
    ASSERT_TRUE(waitUntil([this] { return weakLink.expired(); })) << "threads did not end";
    drain();
    EXPECT_EQ(recordsCleared, 1) << "the control thread's end clears the record";
}

TEST_F(BleConnectionTest, LinkUsedAgainAfterExitAsksAndRegistersAgain)
{
    link->CacheRecvData(deviceInfoReport());
    ASSERT_TRUE(link->deviceInfoGetOK());
    link->MyExit();
    ASSERT_EQ(sensor(), nullptr);

    connecting();
    const int sleepsBefore = clock->sleepsBegun();
    link->MyIni();
    EXPECT_FALSE(link->stopping());
    EXPECT_FALSE(link->deviceInfoGetOK());
    // The first run's thread may still be asleep: time moves only once the new
    // run's thread sleeps too, or its first request would come a cycle late.
    ASSERT_TRUE(clock->waitForSleep(sleepsBefore + 1));
    wakeControlThread(1);
    ASSERT_TRUE(waitUntil([this] { return writes() == 1; }));
    link->CacheRecvData(deviceInfoReport());
    EXPECT_NE(sensor(), nullptr) << "not registered again";
    wakeControlThread(2);
    EXPECT_EQ(writes(), 1u) << "a thread of the first run is still asking";
}

// Notifications are read on the main thread and the link ends on
// "centralQueue": a device information parsed as the sensor disconnects is
// either removed with the link or never registered, never left behind.
TEST_F(BleConnectionTest, DeviceInformationParsedAsTheLinkEndsLeavesNoSensor)
{
    const QByteArray report = deviceInfoReport();
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        connecting();
        link->MyIni();
        std::atomic<bool> go{false};
        std::thread centralQueue([&] {
            while (!go.load()) {
            }
            link->MyExit();
        });
        go.store(true);
        link->CacheRecvData(report);
        centralQueue.join();
        drain();
        ASSERT_EQ(sensor(), nullptr) << "registered after its link ended";
    }
}

} // namespace
