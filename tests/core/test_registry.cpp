// Registration and removal of sensors, with the module functions and the
// edition they settle.
#include "controller_fixture.h"
#include "core/state_snapshot.h"
#include "view_controller_test_access.h"

namespace {
std::int32_t edition() { return process::currentEdition.load(); }
} // namespace

class RegistryTest : public ControllerTest {
protected:
    QString editionLabel()
    {
        drain();
        return controller->statusLabels().editionText;
    }
    qsizetype sensorCount()
    {
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        return tablesOf(*controller).pSensorArray.size();
    }
};

TEST_F(RegistryTest, NewRecordTakesItsFieldsFromTheReport)
{
    controller->CreateSensorDevice(sensor(0xA01, 7, kConnectionSerial, 6, 0x123));
    const auto s = sensorItem(0xA01);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sensorIDStr, "1a000000");
    EXPECT_EQ(s->edition, 6);
    EXPECT_EQ(s->moduleFuncitons, 0x123);
    EXPECT_EQ(s->deviceInstanceID, 7u);
    EXPECT_EQ(s->connectionType, kConnectionSerial);
    EXPECT_EQ(s->fromBleFlg, 0);
    EXPECT_EQ(s->refreshFlg, 0);
    EXPECT_EQ(s->orientaitonValue, 0);
    drain();
    EXPECT_GE(redraws, 1);
}

TEST_F(RegistryTest, FromBleFlagByConnectionType)
{
    const std::pair<std::int32_t, std::int8_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {-1, 0}};
    for (const auto& [type, ble] : cases) {
        MySensorItem item;
        item.myIni(sensor(1, 1, type));
        EXPECT_EQ(item.fromBleFlg, ble) << "connection type " << type;
    }
}

// The status view and the BLE badge of the window tell a BLE sensor the same way.
TEST_F(RegistryTest, StatusNamesBleWhereTheBadgeIsDrawn)
{
    const std::int32_t types[] = {0, 1, 2, 3, -1};
    std::int64_t uid = 0xB00;
    for (const std::int32_t type : types) {
        controller->CreateSensorDevice(sensor(++uid, 1, type));
        const auto item = sensorItem(uid);
        ASSERT_TRUE(item);
        const QString badge = item->fromBleFlg ? QStringLiteral("ble") : QStringLiteral("serial");
        for (const SensorState& s : takeStateSnapshot(*controller, nullptr).sensors) {
            if (s.id == item->sensorIDStr) {
                EXPECT_EQ(s.connection, badge) << "connection type " << type;
            }
        }
    }
}

TEST_F(RegistryTest, SameUidTwiceKeepsOneRecordWithTheLatestConnectionType)
{
    controller->CreateSensorDevice(sensor(0xA01, 1, kConnectionSerial, 6, 0x00F));
    controller->CreateSensorDevice(sensor(0xA01, 2, kConnectionBle, 8, 0x0F0));
    EXPECT_EQ(sensorCount(), 1);
    const auto s = sensorItem(0xA01);
    EXPECT_EQ(s->connectionType, kConnectionBle);
    // The first registration's identity stays.
    EXPECT_EQ(s->deviceInstanceID, 1u);
    EXPECT_EQ(s->edition, 6);
    EXPECT_EQ(s->moduleFuncitons, 0x00F);
    EXPECT_EQ(s->fromBleFlg, 0);
}

TEST_F(RegistryTest, RemovalMatchesInstanceUnlessZero)
{
    controller->CreateSensorDevice(sensor(0xA01, 5));
    controller->CreateSensorDevice(sensor(0xB02, 6));

    controller->OnDeviceRemoved(9, 0xA01); // another link's removal
    EXPECT_TRUE(sensorItem(0xA01));
    controller->OnDeviceRemoved(5, 0xA01);
    EXPECT_FALSE(sensorItem(0xA01));
    controller->OnDeviceRemoved(0, 0xB02); // any instance
    EXPECT_FALSE(sensorItem(0xB02));
    EXPECT_EQ(sensorCount(), 0);
}

TEST_F(RegistryTest, RemovalFreesTheDisplayWithoutRederiving)
{
    attach({11, 22});
    controller->CreateSensorDevice(sensor(0xA01, 1));
    ASSERT_EQ(linkedNumber(0xA01), 11u);
    controller->OnDeviceRemoved(1, 0xA01);
    {
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        EXPECT_EQ(tablesOf(*controller).pDisplayArray.at(0)->linkedSensor, nullptr);
    }
    EXPECT_EQ(stored(), "1a000000=11"); // the stored link stays
    drain();
    EXPECT_GE(redraws, 1);
}

TEST_F(RegistryTest, ModuleFunctionsAreTheUnionOfTheSensors)
{
    controller->CreateSensorDevice(sensor(0xA01, 1, 0, 0, 0x00F));
    controller->CreateSensorDevice(sensor(0xB02, 2, 0, 0, 0x0F0));
    EXPECT_EQ(controller->moduleFunctions(), 0x0FF);

    controller->CreateSensorDevice(sensor(0xC03, 3, 0, 0, 0x104));
    controller->OnDeviceRemoved(0, 0xB02);
    EXPECT_EQ(controller->moduleFunctions(), 0x10F);
    controller->OnDeviceRemoved(0, 0xA01);
    controller->OnDeviceRemoved(0, 0xC03);
    EXPECT_EQ(controller->moduleFunctions(), 0);
}

TEST_F(RegistryTest, RemovalOfAnUnknownSensorStillRecomputes)
{
    controller->CreateSensorDevice(sensor(0xA01, 1, 0, 7, 0x003));
    controller->setModuleFunctions(0xFFF); // stale value, put right by the recomputation
    controller->OnDeviceRemoved(1, 0); // a link that never reported its identity
    EXPECT_EQ(controller->moduleFunctions(), 0x003);
    EXPECT_EQ(edition(), 7);
    drain();
    EXPECT_GE(redraws, 1);
}

// Editions after a registration count 1..5 and 9..15 as basic; a removal keeps
// the largest remaining edition as it is.
TEST_F(RegistryTest, EditionAfterRegistrationAndRemoval)
{
    EXPECT_EQ(edition(), -1);
    controller->MyRefreshDeviceName();
    EXPECT_EQ(editionLabel(), "");

    struct Step {
        const char* what;
        bool remove;
        std::int64_t uid;
        std::uint8_t edition;
        std::int32_t expected;
        const char* label;
    };
    const Step steps[] = {
        {"edition 6 alone", false, 0x01, 6, 6, "专业版"},
        {"its removal", true, 0x01, 0, -1, ""},
        {"edition 0", false, 0x02, 0, 0, "基础版"},
        {"edition 7 beside it", false, 0x03, 7, 7, "企业版"},
        {"edition 7 removed", true, 0x03, 0, 0, "基础版"},
        {"edition 3 counts as basic", false, 0x04, 3, 0, "基础版"},
        {"a removal keeps 3 as it is", true, 0x02, 0, 3, ""},
        {"edition 8 wins", false, 0x05, 8, 8, "旗舰版"},
        {"edition 12 is largest: basic", false, 0x06, 12, 0, "基础版"},
        {"8 removed: 12 as it is", true, 0x05, 0, 12, ""},
    };
    std::uint32_t instance = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.remove)
            controller->OnDeviceRemoved(0, step.uid);
        else
            controller->CreateSensorDevice(sensor(step.uid, instance++, 0, step.edition));
        EXPECT_EQ(edition(), step.expected);
        drain();
        controller->MyRefreshDeviceName(); // what the status refresh queues after a removal
        EXPECT_EQ(editionLabel(), QString::fromUtf8(step.label));
    }
}

TEST_F(RegistryTest, RegistrationQueuesTheEditionLabel)
{
    QList<QString> seen;
    QObject::connect(controller.get(), &ViewController::statusLabelsChanged,
                     [&](const StatusLabels& labels) { seen.append(labels.editionText); });
    controller->CreateSensorDevice(sensor(0x01, 1, 0, 8));
    EXPECT_TRUE(seen.isEmpty()); // queued, not run inside the table lock
    drain();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), "旗舰版");
}
