// The display table follows the backend's monitors.
#include "controller_fixture.h"
#include "view_controller_test_access.h"

namespace {
constexpr std::int64_t kA = 0xA01;
constexpr std::int64_t kB = 0xB02;
constexpr std::int64_t kC = 0xC03;
} // namespace

class DisplayTableTest : public ControllerTest {
protected:
    // (number, showIndex) of every item in table order.
    QList<std::pair<std::uint32_t, std::int32_t>> items()
    {
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        QList<std::pair<std::uint32_t, std::int32_t>> list;
        for (const auto& d : std::as_const(tablesOf(*controller).pDisplayArray))
            list.append({d->deviceID, d->showIndex});
        return list;
    }
    using Items = QList<std::pair<std::uint32_t, std::int32_t>>;
};

TEST_F(DisplayTableTest, ItemsInPlatformOrderNewOnesAtTheEnd)
{
    attach({30, 10, 20});
    EXPECT_EQ(items(), (Items{{30, 0}, {10, 1}, {20, 2}}));
    attach({40, 10, 20, 30}); // known ones keep their places
    EXPECT_EQ(items(), (Items{{30, 0}, {10, 1}, {20, 2}, {40, 3}}));
    {
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        for (const auto& d : std::as_const(tablesOf(*controller).pDisplayArray))
            EXPECT_FALSE(d->disableRotate);
    }
}

TEST_F(DisplayTableTest, UnplugTheFirstOfThree)
{
    attach({11, 22, 33});
    controller->CreateSensorDevice(sensor(kA, 1));
    controller->CreateSensorDevice(sensor(kB, 2));
    controller->CreateSensorDevice(sensor(kC, 3));
    ASSERT_EQ(linkedNumber(kA), 11u);
    drain();
    redraws = 0;

    attach({22, 33});
    EXPECT_EQ(items(), (Items{{22, 0}, {33, 1}}));
    EXPECT_EQ(linkedNumber(kA), 0u); // waits for its display
    EXPECT_EQ(linkedNumber(kB), 22u);
    EXPECT_EQ(linkedNumber(kC), 33u);
    for (const std::int64_t uid : {kA, kB, kC})
        EXPECT_EQ(sensorItem(uid)->refreshFlg, 1);
    EXPECT_GE(redraws, 1);
    expectLinksConsistent();
}

TEST_F(DisplayTableTest, UnchangedMonitorsOnlyRedraw)
{
    attach({11, 22});
    controller->CreateSensorDevice(sensor(kA, 1));
    controller->ScreenOrientationMessageHandler(2, kA, 0); // clears refreshFlg
    store("1a000000=22"); // a re-derivation would move the sensor
    drain();
    redraws = 0;

    QList<DisplayInfo> resized = FakeDisplayBackend::monitors({11, 22});
    resized[0].geometry.setSize({1280, 720});
    display.setScreens(resized);
    drain();
    EXPECT_EQ(sensorItem(kA)->refreshFlg, 0);
    EXPECT_EQ(linkedNumber(kA), 11u);
    EXPECT_GE(redraws, 1);
}

TEST_F(DisplayTableTest, NoScreensUnlinksEverySensor)
{
    attach({11, 22});
    controller->CreateSensorDevice(sensor(kA, 1));
    controller->CreateSensorDevice(sensor(kB, 2));
    attach({});
    EXPECT_TRUE(items().isEmpty());
    EXPECT_EQ(linkedNumber(kA), 0u);
    EXPECT_EQ(linkedNumber(kB), 0u);
    // A report now stores the value and turns nothing.
    controller->ScreenOrientationMessageHandler(2, kA, 0);
    EXPECT_TRUE(display.calls().isEmpty());
    EXPECT_EQ(stored(), "1a000000=11#2b000000=22");
}

TEST_F(DisplayTableTest, RemovingASensorAfterItsDisplayWentIsSafe)
{
    attach({11});
    controller->CreateSensorDevice(sensor(kA, 1));
    attach({});
    controller->OnDeviceRemoved(0, kA); // its display item is gone already
    attach({11});
    controller->CreateSensorDevice(sensor(kA, 2));
    EXPECT_EQ(linkedNumber(kA), 11u);
    expectLinksConsistent();
}
