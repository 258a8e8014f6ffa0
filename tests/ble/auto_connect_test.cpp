// Auto-connect: saved sensors connect by themselves, one attempt at a time
// each, none while the add-device dialog is open; the indicator follows.
#include "ble_fixture.h"
#include "view_controller_test_access.h"

namespace {

using AutoConnectTest = BleControllerTest;

std::size_t connectingCount(ViewController& controller)
{
    const std::lock_guard lock(tablesOf(controller).pBleListAccLock);
    return tablesOf(controller).pConnectingBleDeviceMap.size();
}

TEST_F(AutoConnectTest, QuickAdvertisementsOfASavedSensorStartOneAttempt)
{
    start(kSensorA + "=Zenta");
    const BlePeripheralPtr p = fakePeripheral(kSensorA, QStringLiteral("Zenta"));
    for (int i = 0; i < 10; ++i)
        central.advertise(p);
    central.advertise(fakePeripheral(kSensorB, QStringLiteral("Zenta"))); // not saved
    settle();
    EXPECT_EQ(central.countStartingWith("connect "), 1);
    EXPECT_EQ(central.count("connect " + kSensorA), 1);
    EXPECT_EQ(connectingCount(*controller), 1u);
    EXPECT_EQ(indicator, QList<bool>{true});
    EXPECT_TRUE(controller->bleConnectingIndicatorVisible());
}

// An advertised name is outside input: saved and connected, it neither starts a
// log line of its own nor makes one line of its 64 kB.
TEST_F(AutoConnectTest, HostileNamesStayInsideTheirLogLines)
{
    const QString forged = QStringLiteral("Zenta\norvane.ble: forged line");
    const QString huge = QStringLiteral("Zenta") + QString(65536, u'N');
    start(QString());
    ViewController::addBleDevice(kSensorA, forged);
    ViewController::addBleDevice(kSensorB, huge);
    controller->RefreshBLEDeviceList();
    central.advertise(fakePeripheral(kSensorA, forged));
    central.advertise(fakePeripheral(kSensorB, huge));
    settle();
    ASSERT_EQ(central.countStartingWith("connect "), 2);

    QStringList lines;
    for (const char* category :
         {"orvane.ble.list", "orvane.ble.connect", "orvane.ble.link", "orvane.ble.central"})
        lines += log.of(category);
    int named = 0;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(u'\n')) << line.toStdString();
        EXPECT_LT(line.size(), 1000) << line.left(200).toStdString();
        named += line.contains(QLatin1String("Zenta\\norvane.ble: forged line")) ? 1 : 0;
    }
    EXPECT_GE(named, 2) << lines.join(u'|').left(3000).toStdString(); // saved, connecting
}

TEST_F(AutoConnectTest, OpenAddDialogGetsUnsavedSensorsAndNothingConnects)
{
    start(kSensorA + "=Zenta");
    const auto dialog = std::make_shared<RecordingAddDialog>();
    gAddBLEDeviceVC.store(dialog);
    central.advertise(fakePeripheral(kSensorA, QStringLiteral("Zenta")));
    central.advertise(fakePeripheral(kSensorB, QStringLiteral("Zenta 2")));
    central.advertise(fakePeripheral(kSensorB, QStringLiteral("Zenta 2")));
    settle();
    EXPECT_EQ(dialog->offered(), (QStringList{kSensorB, kSensorB})) << "the dialog drops repeats";
    EXPECT_EQ(central.countStartingWith("connect "), 0);
    EXPECT_EQ(connectingCount(*controller), 0u);
    EXPECT_TRUE(indicator.isEmpty());

    gAddBLEDeviceVC.store(nullptr);
    central.advertise(fakePeripheral(kSensorA, QStringLiteral("Zenta")));
    settle();
    EXPECT_EQ(central.count("connect " + kSensorA), 1);
}

TEST_F(AutoConnectTest, IndicatorStaysWhileAnyAttemptIsUnderWay)
{
    start(kSensorA + "=Zenta#" + kSensorB + "=Zenta");
    const BlePeripheralPtr a = fakePeripheral(kSensorA, QStringLiteral("Zenta"));
    const BlePeripheralPtr b = fakePeripheral(kSensorB, QStringLiteral("Zenta"));
    central.advertise(a);
    central.advertise(b);
    settle();
    EXPECT_EQ(connectingCount(*controller), 2u);

    controller->removeBLEConnectingRecord(a);
    drain();
    EXPECT_TRUE(controller->bleConnectingIndicatorVisible());
    controller->removeBLEConnectingRecord(b);
    drain();
    EXPECT_FALSE(controller->bleConnectingIndicatorVisible());
    EXPECT_EQ(indicator, (QList<bool>{true, true, false}));

    // Nothing to remove and nothing left: told to hide again.
    controller->removeBLEConnectingRecord(a);
    drain();
    EXPECT_EQ(indicator.size(), 4);
    EXPECT_FALSE(indicator.last());
}

TEST_F(AutoConnectTest, IndicatorStartsHidden)
{
    ViewController::Platform platform;
    ViewController second(platform);
    bool shown = true;
    QObject::connect(&second, &ViewController::bleConnectingIndicatorChanged,
                     [&shown](bool visible) { shown = visible; });
    second.viewDidLoad();
    drain();
    EXPECT_FALSE(shown);
}

} // namespace
