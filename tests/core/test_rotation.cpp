// Orientation reports and the rotation of the linked display.
#include <QLoggingCategory>

#include "controller_fixture.h"
#include "core/orientation_table.h"
#include "log_capture.h"

namespace {
constexpr std::int64_t kA = 0xA01;
constexpr std::int64_t kB = 0xB02;

} // namespace

class RotationTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        attach({11, 22});
        controller->CreateSensorDevice(sensor(kA, 1)); // linked to 11
        drain();
        redraws = 0;
    }
    void report(std::uint8_t code, std::int64_t uid = kA)
    {
        controller->ScreenOrientationMessageHandler(code, uid, kConnectionSerial);
        drain();
    }
    std::int32_t value(std::int64_t uid = kA) { return sensorItem(uid)->orientaitonValue; }
};

TEST_F(RotationTest, EachCodeTurnsTheLinkedDisplay)
{
    // From value 0, every code differs; 0 and 5 also go to 0 degrees.
    const std::pair<std::uint8_t, int> cases[] = {{2, 90}, {1, 180}, {3, 270}, {4, 0},
                                                  {2, 90}, {0, 0},   {5, 0}};
    QList<RotateCall> expected;
    for (const auto& [code, angle] : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int{code});
        const int before = redraws;
        report(code);
        expected.append({11, angle});
        EXPECT_EQ(display.calls(), expected);
        EXPECT_EQ(value(), orientationValueForCode(code));
        EXPECT_GT(redraws, before);
    }
    EXPECT_TRUE(fallback.calls().isEmpty()); // every primary request succeeded
}

TEST_F(RotationTest, SameCodeTwiceDoesNothingUntilRefreshFlagIsSet)
{
    report(2);
    const int redrawsAfterFirst = redraws;
    report(2);
    EXPECT_EQ(display.calls().size(), 1);
    EXPECT_EQ(redraws, redrawsAfterFirst);

    // A change of the display table forces the next report through.
    attach({11, 22, 33});
    EXPECT_EQ(sensorItem(kA)->refreshFlg, 1);
    report(2);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}, {11, 90}}));
    EXPECT_EQ(sensorItem(kA)->refreshFlg, 0);
    report(2);
    EXPECT_EQ(display.calls().size(), 2);
}

TEST_F(RotationTest, UnlinkedSensorStoresTheValueOnly)
{
    store("2b000000=33"); // waits for a display that is not attached
    controller->CreateSensorDevice(sensor(kB, 2));
    ASSERT_EQ(linkedNumber(kB), 0u);
    drain();
    const int before = redraws;
    report(1, kB);
    EXPECT_EQ(value(kB), 3);
    EXPECT_GT(redraws, before);
    EXPECT_TRUE(display.calls().isEmpty());
}

TEST_F(RotationTest, UnlinkedReportsAreLoggedOnceUntilTheSensorIsLinked)
{
    store("2b000000=33");
    controller->CreateSensorDevice(sensor(kB, 2));
    drain();
    LogCapture log;
    log.install();
    // Info and above: further reports are logged at debug level.
    const auto rotationLines = [&] { return log.of("orvane.rotation", LogCapture::Level::Info); };
    const auto unlinkedLines = [&] {
        return rotationLines().filter(QStringLiteral("Sensor 2b000000 reports")).size();
    };
    report(1, kB);
    report(2, kB);
    report(1, kB);
    EXPECT_EQ(unlinkedLines(), 1) << rotationLines().join(u'\n').toStdString();

    // Linked when display 33 comes, unlinked when it goes: the next report is news again.
    attach({11, 22, 33});
    ASSERT_EQ(linkedNumber(kB), 33u);
    report(3, kB);
    attach({11, 22});
    ASSERT_EQ(linkedNumber(kB), 0u);
    report(2, kB);
    EXPECT_EQ(unlinkedLines(), 2) << rotationLines().join(u'\n').toStdString();
}

TEST_F(RotationTest, UnknownSensorChangesNothing)
{
    report(2, 0x77);
    EXPECT_TRUE(display.calls().isEmpty());
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(value(), 0);
}

TEST_F(RotationTest, DisabledSensorsStoreAndRedrawButDoNotTurn)
{
    setSensorsDisabled(true);
    report(2);
    EXPECT_EQ(value(), 2);
    EXPECT_GE(redraws, 1);
    EXPECT_TRUE(display.calls().isEmpty());
    EXPECT_TRUE(fallback.calls().isEmpty());
    // Also the direct entry stops when sensors are disabled.
    controller->myReserved_fun(11, 90);
    EXPECT_TRUE(display.calls().isEmpty());

    setSensorsDisabled(false);
    report(2);
    EXPECT_TRUE(display.calls().isEmpty()); // the value did not change
}

TEST_F(RotationTest, FailedPrimaryFallsBackWithTheSameDisplayAndAngle)
{
    display.setRotateResult(-5);
    report(3);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 270}}));
    EXPECT_EQ(fallback.calls(), (QList<RotateCall>{{11, 270}}));
    // The value is kept whether or not the display turned: no retry.
    report(3);
    EXPECT_EQ(display.calls().size(), 1);
}

TEST_F(RotationTest, FailedPrimaryWithoutFallbackDoesNotCrash)
{
    makeController(/*withFallback=*/false);
    attach({11});
    controller->CreateSensorDevice(sensor(kA, 1));
    display.setRotateResult(1);
    report(2);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}}));
    EXPECT_EQ(value(), 2);
}

TEST_F(RotationTest, DisplayGoneBeforeTheTableFollowsTurnsNothing)
{
    // The monitor disappears but its change signal has not been handled yet.
    QObject::disconnect(&display, &DisplayBackend::screensChanged, controller.get(), nullptr);
    display.setScreens(FakeDisplayBackend::monitors({22}));
    report(2);
    EXPECT_TRUE(display.calls().isEmpty());
    EXPECT_EQ(value(), 2);
}

TEST_F(RotationTest, NoBackendMeansNoScreensAndNoRotation)
{
    controller.reset();
    controller = std::make_unique<ViewController>(ViewController::Platform{});
    controller->viewDidLoad();
    controller->RefreshDisplayItems();
    controller->CreateSensorDevice(sensor(kA, 1));
    EXPECT_EQ(linkedNumber(kA), 0u);
    controller->SetDisplaySettings_rotation(11, 1);
    controller->myReserved_fun(11, 90); // a direct request is a failure, with no fallback
    EXPECT_TRUE(display.calls().isEmpty());
}
