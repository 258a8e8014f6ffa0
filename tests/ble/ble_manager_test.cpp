// The BLE central's logic over a fake central: which advertisements reach the
// controller, the walk to the data channel, power changes and connections.
#include "ble_fixture.h"

#include <chrono>
#include <thread>

#include "core/sensor_id.h"
#include "manual_link_clock.h"
#include "sensor_frames.h"
#include "settings/device_key_setting.h"
#include "view_controller_test_access.h"

namespace {

const char* const kCentralLog = "orvane.ble.central";

BleService service(const char* uuid, const char* handle) { return {uuid, handle}; }
BleCharacteristic characteristic(const char* uuid, std::uint32_t properties)
{
    return {uuid, QStringLiteral("char-%1").arg(uuid), properties};
}

class BleManagerTest : public BleControllerTest {
protected:
    // A saved sensor connected through an advertisement.
    BlePeripheralPtr connectSaved(const QString& identifier)
    {
        const BlePeripheralPtr p = fakePeripheral(identifier, QStringLiteral("Zenta"));
        central.advertise(p);
        settle();
        EXPECT_EQ(central.count("connect " + identifier), 1);
        central.onOwnThread([this, p] { emit central.peripheralConnected(p); });
        settle();
        return p;
    }

    QStringList centralLog() const { return log.of(kCentralLog); }
};

TEST_F(BleManagerTest, OnlyNamesBeginningWithZentaAreReported)
{
    start();
    const auto dialog = std::make_shared<RecordingAddDialog>();
    gAddBLEDeviceVC.store(dialog);
    const struct {
        const char* name;
        bool reported;
    } cases[] = {{"Zenta", true},   {"Zenta-7F2", true}, {"zenta", false}, {"ZENTA 1", false},
                 {"xZenta", false}, {" Zenta", false},   {"", false}};
    QStringList expected;
    int n = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("AA:BB:CC:DD:EE:%1").arg(++n, 2, 10, QLatin1Char('0'));
        central.advertise(fakePeripheral(id, QString::fromUtf8(c.name)));
        if (c.reported)
            expected.append(id);
    }
    settle();
    EXPECT_EQ(dialog->offered(), expected);
}

TEST_F(BleManagerTest, EveryAdvertisementIsReported)
{
    start();
    const auto dialog = std::make_shared<RecordingAddDialog>();
    gAddBLEDeviceVC.store(dialog);
    const BlePeripheralPtr p = fakePeripheral(kSensorA, QStringLiteral("Zenta"));
    for (int i = 0; i < 10; ++i)
        central.advertise(p);
    settle();
    EXPECT_EQ(dialog->offered().size(), 10);
    EXPECT_EQ(dialog->threads(), QStringList(10, QStringLiteral("centralQueue")));
}

TEST_F(BleManagerTest, AdvertisementBeforeTheControllerIsPublishedIsDropped)
{
    start(kSensorA + "=Zenta");
    process::setCurrentController(nullptr);
    const BlePeripheralPtr p = fakePeripheral(kSensorA, QStringLiteral("Zenta"));
    central.advertise(p);
    settle();
    EXPECT_EQ(central.countStartingWith("connect "), 0);
    process::setCurrentController(controller.get());
    central.advertise(p);
    settle();
    EXPECT_EQ(central.count("connect " + kSensorA), 1);
}

TEST_F(BleManagerTest, CharacteristicsAreAskedOfTheFirstDataServiceOnly)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr p = connectSaved(kSensorA);
    EXPECT_EQ(central.count("services " + kSensorA), 1);

    const QList<BleService> services{service("180A", "service0001"), service("FFE0", "service0010"),
                                     service("FFE0", "service0020")};
    central.onOwnThread([this, p, services] { emit central.servicesDiscovered(p, services, {}); });
    settle();
    EXPECT_EQ(central.countStartingWith("characteristics "), 1);
    EXPECT_EQ(central.count("characteristics " + kSensorA + " FFE0 service0010"), 1);
    EXPECT_EQ(centralLog().count(QStringLiteral("***serviceUUID88:FFE0 \r\n")), 1);
    // A protocol detail: shown with --verbose only.
    EXPECT_EQ(log.debugOf(kCentralLog).count(QStringLiteral("***serviceUUID88:FFE0 \r\n")), 1);
}

TEST_F(BleManagerTest, ServicesReportedWithAnErrorAreNotWalked)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr p = connectSaved(kSensorA);
    central.onOwnThread([this, p] {
        emit central.servicesDiscovered(p, {service("FFE0", "service0010")},
                                        QStringLiteral("org.bluez.Error.Failed"));
    });
    settle();
    EXPECT_EQ(central.countStartingWith("characteristics "), 0);
}

TEST_F(BleManagerTest, CharacteristicsAreWalkedUpToTheDataCharacteristic)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr p = connectSaved(kSensorA);
    const QList<BleCharacteristic> list{characteristic("2A00", 0x02), characteristic("2A01", 0x0A),
                                        characteristic("FFE1", 0x14), characteristic("FFE2", 0x10)};
    central.onOwnThread([this, p, list] {
        emit central.characteristicsDiscovered(p, service("FFE0", "service0010"), list, {});
    });
    settle();
    EXPECT_EQ(log.debugOf(kCentralLog).filter(QStringLiteral("characteristic.properties：")),
              (QStringList{"characteristic.properties：2", "characteristic.properties：10",
                           "characteristic.properties：20"}));
    EXPECT_EQ(central.countStartingWith("notify "), 1);
    EXPECT_EQ(central.count("notify " + kSensorA + " FFE1 on"), 1);
    const auto data = link(kSensorA)->mBCharacteristic();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->uuid, QStringLiteral("FFE1"));

    // Without the notify bit the link still writes, but nothing is switched on.
    central.onOwnThread([this, p] {
        emit central.characteristicsDiscovered(p, service("FFE0", "service0010"),
                                               {characteristic("FFE1", 0x04)}, {});
    });
    settle();
    EXPECT_EQ(central.countStartingWith("notify "), 1);
}

TEST_F(BleManagerTest, NotificationsReachTheLinkAndErrorsAreLogged)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr p = connectSaved(kSensorA);
    const BleCharacteristic data = characteristic("FFE1", 0x14);
    central.onOwnThread([this, p, data] {
        emit central.notificationStateUpdated(p, data, {});
        emit central.valueUpdated(p, data, QByteArray(), QStringLiteral("Read not permitted"));
        emit central.valueWritten(p, data, {});
        emit central.valueWritten(p, data, QStringLiteral("Failed"));
    });
    settle();
    EXPECT_EQ(log.debugOf(kCentralLog).count(QStringLiteral("####notify coming lalaFFE1")), 1);
    EXPECT_EQ(centralLog().count(QStringLiteral("===读取错误：Read not permitted")), 1);
    EXPECT_EQ(centralLog().count(QStringLiteral("===写入成功")), 1);
}

TEST_F(BleManagerTest, PowerChangesReachAnOpenDeviceManagerAndScanningStartsAgain)
{
    start();
    EXPECT_TRUE(gLocalBluetoothOpen.load());
    const auto dialog = std::make_shared<RecordingDeviceManager>();
    gBLEDeviceManagerVC.store(dialog);
    central.reportState(4);
    settle();
    EXPECT_FALSE(gLocalBluetoothOpen.load());
    central.reportState(BleCentral::kPoweredOn);
    settle();
    EXPECT_TRUE(gLocalBluetoothOpen.load());
    EXPECT_EQ(dialog->told(), (QList<bool>{false, true}));
    EXPECT_EQ(central.count(QStringLiteral("scan")), 2);
    central.reportState(6); // above powered on: nothing
    settle();
    EXPECT_EQ(dialog->told().size(), 2);
    EXPECT_TRUE(gLocalBluetoothOpen.load());
}

TEST_F(BleManagerTest, CloseConnectCancelsOnlyAKnownPeripheral)
{
    start(kSensorA + "=Zenta");
    connectSaved(kSensorA);
    controller->bleManager()->closeConnect(kSensorC);
    settle();
    EXPECT_EQ(central.countStartingWith("cancel "), 0);
    controller->bleManager()->closeConnect(kSensorA);
    settle();
    EXPECT_EQ(central.count("cancel " + kSensorA), 1);
}

TEST_F(BleManagerTest, FailedConnectIsTriedAgainOnTheSameLink)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr p = fakePeripheral(kSensorA, QStringLiteral("Zenta"));
    central.advertise(p);
    settle();
    const std::shared_ptr<BLEConnection> first = link(kSensorA);
    ASSERT_NE(first, nullptr);
    central.onOwnThread([this, p] {
        emit central.peripheralFailedToConnect(p, QStringLiteral("le-connection-abort-by-local"));
    });
    settle();
    EXPECT_EQ(indicator, (QList<bool>{true, false}));

    central.advertise(p);
    settle();
    EXPECT_EQ(central.count("connect " + kSensorA), 2);
    EXPECT_EQ(link(kSensorA), first);
    EXPECT_FALSE(first->stopping());
}

TEST_F(BleManagerTest, DisconnectEndsTheLinkAndAReconnectStartsItAgain)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr p = connectSaved(kSensorA);
    const std::shared_ptr<BLEConnection> first = link(kSensorA);
    controller->SetBleDeviceItemStatus(kSensorA, true); // as its registration would
    controller->removeBLEConnectingRecord(p);
    central.onOwnThread([this, p] { emit central.peripheralDisconnected(p, {}); });
    settle();
    EXPECT_TRUE(first->stopping());
    EXPECT_FALSE(controller->GetBLEDeviceStatus(kSensorA));

    central.advertise(p);
    settle();
    EXPECT_EQ(central.count("connect " + kSensorA), 2);
    EXPECT_EQ(link(kSensorA), first);
    EXPECT_FALSE(first->stopping()) << "the link used again was not started again";
}

// Notifications dropped while too many waited may cut a frame: what follows
// the gap is not read as the rest of the frame begun before it.
TEST_F(BleManagerTest, AFrameCutByLostValuesIsDropped)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr p = connectSaved(kSensorA);
    const BleCharacteristic data = characteristic("FFE1", 0x14);
    DeviceInfoReport report;
    report.uid = 0x0A01;
    const Bytes info = *MakeDeviceInfoReportFrame(report, settings::readDeviceKey());
    const auto send = [this, p, data](const QByteArray& value) {
        central.onOwnThread([this, p, data, value] { emit central.valueUpdated(p, data, value, {}); });
        settle();
    };
    const auto orientation = [this] {
        const auto tables = tablesOf(*controller);
        const std::lock_guard lock(tables.pAccCriticical);
        return tables.pSensorArray.size() == 1 ? tables.pSensorArray.front()->orientaitonValue : -1;
    };
    send(QByteArray(reinterpret_cast<const char*>(info.data()), static_cast<qsizetype>(info.size())));
    ASSERT_EQ(orientation(), 0);

    // An orientation report without its code, the values after it lost, then
    // a value whose first byte would complete it as code 4.
    send(QByteArray::fromHex("16010003010000"));
    central.onOwnThread([this, p, data] { emit central.valuesLost(p, data); });
    send(QByteArray::fromHex("040000"));
    EXPECT_EQ(orientation(), 0);
    send(QByteArray::fromHex("1601000301000002"));
    EXPECT_EQ(orientation(), 2);
}

// A connect that BlueZ gives up on after its 20 s time-out, or that ends when
// bluetoothd goes away and comes back 25 s later: the sensor connects on a
// later advertisement, after the first attempt's device-information window,
// and must still be asked for its device information and registered.
TEST_F(BleManagerTest, SensorConnectedAfterAFailedAttemptIsAskedAndRegistered)
{
    constexpr std::int64_t kUid = 0x0B1E;
    const struct {
        const char* name;
        std::uint64_t failsAtMs; // the connect's failure reaches Orvane
        const char* error;
        bool bluezGone; // the radio is gone until the next advertisement
        std::uint64_t advertisesAtMs;
    } cases[] = {
        {"BlueZ's connect time-out", 20000, "org.bluez.Error.Failed: le-connection-abort-by-local", false,
         30000},
        {"bluetoothd gone with the connect pending, back 25 s later", 5000,
         "org.freedesktop.DBus.Error.NoReply: Message recipient disconnected from message bus "
         "without replying",
         true, 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<ManualLinkClock>();
        start(kSensorA + "=Zenta", true, clock);
        const BlePeripheralPtr p = fakePeripheral(kSensorA, QStringLiteral("Zenta"));
        // Moves time on in control periods, each once the link's control thread sleeps.
        std::uint64_t now = 0;
        const auto passTo = [&](std::uint64_t until) {
            for (; now < until; now += BLEConnection::kControlPeriodMs) {
                const int begun = clock->sleepsBegun();
                ASSERT_TRUE(clock->waitForSleep(begun));
                clock->advance(BLEConnection::kControlPeriodMs);
                ASSERT_TRUE(waitUntil([&] { return clock->sleepsBegun() > begun; }));
                settle();
            }
        };

        central.advertise(p);
        settle();
        ASSERT_EQ(central.count("connect " + kSensorA), 1);
        passTo(c.failsAtMs);
        central.onOwnThread([this, p, &c] {
            if (c.bluezGone)
                emit central.stateUpdated(0);
            emit central.peripheralFailedToConnect(p, QString::fromLatin1(c.error));
        });
        settle();
        passTo(c.advertisesAtMs);
        if (c.bluezGone)
            central.reportState(BleCentral::kPoweredOn);
        const int sleepsBefore = clock->sleepsBegun();
        central.advertise(p);
        settle();
        ASSERT_EQ(central.count("connect " + kSensorA), 2);
        const BleCharacteristic data{QStringLiteral("FFE1"), QStringLiteral("char0011"), 0x14};
        central.onOwnThread([this, p, data] {
            emit central.peripheralConnected(p);
            emit central.servicesDiscovered(
                p, {BleService{QStringLiteral("FFE0"), QStringLiteral("service0010")}}, {});
            emit central.characteristicsDiscovered(
                p, BleService{QStringLiteral("FFE0"), QStringLiteral("service0010")}, {data}, {});
        });
        settle();
        // A link started again has a new control thread: time moves once it
        // sleeps too (a link that was not started again has none).
        clock->waitForSleep(sleepsBefore + 1, std::chrono::seconds(2));
        passTo(c.advertisesAtMs + BLEConnection::kControlPeriodMs);
        ASSERT_TRUE(waitUntil([this] { return !central.writes().empty(); }))
            << "no device-information request after the second connect";
        EXPECT_EQ(central.writes().front().characteristic, QStringLiteral("FFE1"));

        DeviceInfoReport report;
        report.uid = kUid;
        report.edition = 6;
        const Bytes frame = *MakeDeviceInfoReportFrame(report, settings::readDeviceKey());
        const QByteArray value(reinterpret_cast<const char*>(frame.data()),
                               static_cast<qsizetype>(frame.size()));
        central.onOwnThread([this, p, data, value] { emit central.valueUpdated(p, data, value, {}); });
        settle();
        EXPECT_TRUE(controller->GetBLEDeviceStatus(kSensorA)) << "not registered";
        {
            const auto tables = tablesOf(*controller);
            const std::lock_guard lock(tables.pAccCriticical);
            ASSERT_EQ(tables.pSensorArray.size(), 1);
            EXPECT_EQ(tables.pSensorArray.front()->sensorIDStr, sensorIdString(kUid));
        }
        stop();
        central.clearRecords();
    }
}

TEST_F(BleManagerTest, SavedSensorConnectedAtStartIsAdopted)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr saved = fakePeripheral(kSensorA, QStringLiteral("Zenta"));
    const BlePeripheralPtr other = fakePeripheral(kSensorB, QStringLiteral("Zenta"));
    central.onOwnThread([this, saved, other] {
        emit central.peripheralAlreadyConnected(other);
        emit central.peripheralAlreadyConnected(saved);
    });
    settle();
    EXPECT_EQ(central.count("services " + kSensorA), 1);
    EXPECT_EQ(central.count("services " + kSensorB), 0);
    ASSERT_NE(link(kSensorA), nullptr);
    EXPECT_EQ(link(kSensorA)->myPeripheral(), saved);
    EXPECT_EQ(link(kSensorB), nullptr);
    EXPECT_EQ(central.countStartingWith("connect "), 0);
}

// At quit the central goes right after the controller: a link's thread still
// running then would write through a central that is gone.
TEST_F(BleManagerTest, ControllerGoneMeansItsLinksThreadsHaveEnded)
{
    const auto clock = std::make_shared<ManualLinkClock>();
    start(kSensorA + "=Zenta", true, clock);
    const BlePeripheralPtr p = connectSaved(kSensorA);
    central.onOwnThread([this, p] {
        emit central.characteristicsDiscovered(p, service("FFE0", "service0010"),
                                               {characteristic("FFE1", 0x14)}, {});
    });
    settle();
    const std::weak_ptr<BLEConnection> made = link(kSensorA);
    ASSERT_FALSE(made.expired());

    // The send thread inside its write when the controller goes.
    central.holdWrites();
    ASSERT_TRUE(clock->waitForSleep(1));
    clock->advance(BLEConnection::kControlPeriodMs);
    ASSERT_TRUE(central.waitForWrites(1));
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        central.releaseWrites();
    });
    controller.reset();
    EXPECT_TRUE(made.expired()) << "a link's thread still ran after the controller was destroyed";
    release.join();
}

TEST_F(BleManagerTest, WithoutACentralThereIsNoBle)
{
    ViewController plain{ViewController::Platform{}};
    plain.viewDidLoad();
    EXPECT_EQ(plain.bleManager(), nullptr);
    EXPECT_EQ(log.of("orvane.core")
                  .count(QStringLiteral("No Bluetooth LE central: BLE sensors are not looked for")),
              1);
}

} // namespace
