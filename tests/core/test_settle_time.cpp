// A settle time: the display turns only once its sensor has reported the same
// orientation for that long, measured on a hand-driven clock.
#include "controller_fixture.h"
#include "core/settle_time.h"
#include "manual_link_clock.h"

namespace {
constexpr std::int64_t kA = 0xA01;

class SettleTimeTest : public ControllerTest {
protected:
    void SetUp() override
    {
        settings::write(settings::SettleTimeMs, 1000);
        settle_time::forgetCached();
        ControllerTest::SetUp();
        controller.reset();
        ViewController::Platform platform;
        platform.display = &display;
        platform.linkClock = clock;
        controller = std::make_unique<ViewController>(platform);
        controller->viewDidLoad();
        attach({11});
        controller->CreateSensorDevice(sensor(kA, 1));
        drain();
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        settle_time::setDelayMs(0);
    }
    void report(std::uint8_t code)
    {
        controller->ScreenOrientationMessageHandler(code, kA, kConnectionSerial);
        drain();
    }
    // Time passes; the timer's check runs as it would when due.
    void after(std::uint64_t ms)
    {
        clock->advance(ms);
        controller->turnStillSensorsDisplays();
        drain();
    }
    std::shared_ptr<ManualLinkClock> clock = std::make_shared<ManualLinkClock>();
};

// Carried from 0 through 90 to 180: the display goes to 180 once, never through 90.
TEST_F(SettleTimeTest, OnlyTheOrientationThatStaysStillTurnsTheDisplay)
{
    report(2); // 90
    after(600);
    report(1); // 180, 600 ms later
    after(600); // 180 held for 600 ms only
    EXPECT_TRUE(display.calls().isEmpty());
    after(400);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 180}}));
    after(5000);
    EXPECT_EQ(display.calls().size(), 1);
}

TEST_F(SettleTimeTest, ChoicesAreStoredAndAtOnceTurnsInTheReport)
{
    for (int ms : {-1, 1, 250, 3000})
        EXPECT_FALSE(settle_time::setDelayMs(ms)) << ms;
    EXPECT_EQ(settle_time::delayMs(), 1000);
    // A bad stored value counts as at once.
    settings::write(settings::SettleTimeMs, 750);
    settle_time::forgetCached();
    EXPECT_EQ(settle_time::delayMs(), 0);
    report(2);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}}));

    // A waiting turn goes at once when the setting is made shorter.
    ASSERT_TRUE(settle_time::setDelayMs(2000));
    EXPECT_EQ(settings::read(settings::SettleTimeMs).toInt(), 2000);
    report(3); // 270
    after(500);
    EXPECT_EQ(display.calls().size(), 1);
    ASSERT_TRUE(settle_time::setDelayMs(500));
    after(0);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}, {11, 270}}));
}
} // namespace
