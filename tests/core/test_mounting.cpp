// Sensors mounted turned on their monitors, and the commands the keyboard,
// the context menu and the control interface give a sensor.
#include "controller_fixture.h"
#include "core/mounting_offsets.h"
#include "core/sensor_commands.h"

namespace {
constexpr std::int64_t kA = 0xA01;
constexpr std::int64_t kB = 0xB02;

class MountingTest : public ControllerTest {
protected:
    void SetUp() override
    {
        settings::write(settings::SensorMountingOffsetList, QString());
        mounting::forgetCached();
        ControllerTest::SetUp();
        attach({11, 22});
        controller->CreateSensorDevice(sensor(kA, 1)); // linked to 11
        drain();
    }
    QString idA() const { return sensorIdString(kA); }
    void report(std::uint8_t code)
    {
        controller->ScreenOrientationMessageHandler(code, kA, kConnectionSerial);
        drain();
    }
};

// Codes 2, 1, 3, 4 report 90, 180, 270 and 0 degrees.
TEST_F(MountingTest, TheOffsetIsAddedToEveryReport)
{
    const int codes[] = {2, 1, 3, 4};
    const int reported[] = {90, 180, 270, 0};
    for (int offset : {0, 90, 180, 270}) {
        ASSERT_EQ(setSensorMountingOffset(*controller, idA(), offset), SensorCommandResult::Done);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", report " << reported[i]);
            const qsizetype before = display.calls().size();
            report(std::uint8_t(codes[i]));
            ASSERT_EQ(display.calls().size(), before + 1);
            EXPECT_EQ(display.calls().last(), (RotateCall{11, (reported[i] + offset) % 360}));
        }
    }
}

TEST_F(MountingTest, ANewOffsetTurnsTheLinkedDisplayAtOnce)
{
    EXPECT_EQ(setSensorMountingOffset(*controller, idA(), 90), SensorCommandResult::Done);
    EXPECT_TRUE(display.calls().isEmpty()); // no report yet: nothing to turn
    report(2); // 90
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 180}}));
    EXPECT_EQ(setSensorMountingOffset(*controller, idA(), 180), SensorCommandResult::Done);
    drain();
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 180}, {11, 270}}));
}

TEST_F(MountingTest, RefusedOffsetsAndSensors)
{
    for (int degrees : {-90, 45, 360, 450})
        EXPECT_EQ(setSensorMountingOffset(*controller, idA(), degrees), SensorCommandResult::BadAngle)
            << degrees;
    for (const char* id : {"nosuch", "1a00", "1a000000ffffffff0", "1a00000g"})
        EXPECT_EQ(setSensorMountingOffset(*controller, QString::fromLatin1(id), 90),
                  SensorCommandResult::BadSensorId)
            << id;
    EXPECT_EQ(mounting::offsetOf(idA()), 0);
    EXPECT_TRUE(settings::readString(settings::SensorMountingOffsetList).isEmpty());
}

// A sensor not connected now keeps its offset for when it connects; its first report takes it.
TEST_F(MountingTest, AnAbsentSensorsOffsetIsStoredForIt)
{
    ASSERT_EQ(setSensorMountingOffset(*controller, QStringLiteral("2B000000"), 180),
              SensorCommandResult::Done);
    EXPECT_EQ(settings::readString(settings::SensorMountingOffsetList), QStringLiteral("2b000000=180"));
    EXPECT_TRUE(display.calls().isEmpty());
    controller->CreateSensorDevice(sensor(kB, 2)); // takes 22
    drain();
    controller->ScreenOrientationMessageHandler(2, kB, kConnectionSerial); // 90
    drain();
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{22, 270}}));
}

// Unlinked: the stored link goes, the display is free for another sensor, and the sensor
// stays on no display, also at a new start, until it is linked again.
TEST_F(MountingTest, UnlinkingFreesTheDisplayUntilTheSensorIsLinkedAgain)
{
    settings::write(settings::UnlinkedSensorList, QString());
    EXPECT_EQ(unlinkSensor(*controller, idA()), SensorCommandResult::Done);
    EXPECT_EQ(linkedNumber(kA), 0u);
    EXPECT_EQ(stored(), QString());
    controller->CreateSensorDevice(sensor(kB, 2)); // the first free display is 11 again
    drain();
    EXPECT_EQ(linkedNumber(kB), 11u);
    EXPECT_EQ(unlinkSensor(*controller, QStringLiteral("nosuch")), SensorCommandResult::UnknownSensor);

    makeController();
    attach({11, 22});
    controller->CreateSensorDevice(sensor(kA, 1));
    drain();
    EXPECT_EQ(linkedNumber(kA), 0u); // 22 is free, but it was unlinked
    report(2);
    EXPECT_TRUE(display.calls().isEmpty());

    EXPECT_EQ(controller->linkSensor(idA(), 22), SensorCommandResult::Done);
    EXPECT_EQ(linkedNumber(kA), 22u);
    EXPECT_TRUE(settings::readString(settings::UnlinkedSensorList).isEmpty());
    expectLinksConsistent();
}

TEST_F(MountingTest, StoredWholeAndKeptForAbsentSensors)
{
    // An old file has no key: every sensor is upright. A bad stored value counts as upright too.
    settings::write(settings::SensorMountingOffsetList, QStringLiteral("ffff0000=180#eeee0000=45"));
    mounting::forgetCached();
    EXPECT_EQ(mounting::offsetOf(idA()), 0);
    EXPECT_EQ(mounting::offsetOf(QStringLiteral("eeee0000")), 0);

    ASSERT_EQ(setSensorMountingOffset(*controller, idA(), 270), SensorCommandResult::Done);
    const QString text = settings::readString(settings::SensorMountingOffsetList);
    EXPECT_EQ(text, idA() + QStringLiteral("=270#ffff0000=180")) << text.toStdString();

    // Read back at a new start; 0 drops the entry and keeps the absent sensor's.
    mounting::forgetCached();
    EXPECT_EQ(mounting::offsetOf(idA()), 270);
    ASSERT_EQ(setSensorMountingOffset(*controller, idA(), 0), SensorCommandResult::Done);
    EXPECT_EQ(settings::readString(settings::SensorMountingOffsetList), QStringLiteral("ffff0000=180"));
}

TEST_F(MountingTest, LinkingByNumberActsAsADrop)
{
    controller->CreateSensorDevice(sensor(kB, 2)); // takes 22
    drain();
    ASSERT_EQ(linkedNumber(kB), 22u);
    EXPECT_EQ(controller->linkSensor(idA(), 22), SensorCommandResult::Done);
    // The drop's rules: the two swap, and both links are stored.
    EXPECT_EQ(linkedNumber(kA), 22u);
    EXPECT_EQ(linkedNumber(kB), 11u);
    EXPECT_TRUE(stored().contains(idA() + QStringLiteral("=22"))) << stored().toStdString();
    expectLinksConsistent();

    EXPECT_EQ(controller->linkSensor(idA(), 99), SensorCommandResult::UnknownDisplay);
    EXPECT_EQ(controller->linkSensor(QStringLiteral("nosuch"), 11), SensorCommandResult::UnknownSensor);
    EXPECT_EQ(displayNumberForShownNumber(*controller, 2), std::optional<std::uint32_t>(22));
    EXPECT_EQ(displayNumberForShownNumber(*controller, 3), std::nullopt);
}
} // namespace
