// Displays kept as they stand: reports are read and shown, the turn waits, and
// a freed display turns at once to its sensor's latest orientation.
#include "controller_fixture.h"
#include "core/mounting_offsets.h"
#include "core/rotation_locks.h"
#include "core/state_snapshot.h"

#include <QSignalSpy>

namespace {
constexpr std::int64_t kA = 0xA01;
constexpr std::int64_t kB = 0xB02;

class RotationLockTest : public ControllerTest {
protected:
    void SetUp() override
    {
        settings::write(settings::LockedDisplayList, QString());
        settings::write(settings::TurningPaused, false);
        settings::write(settings::SensorMountingOffsetList, QString());
        rotation_locks::forgetCached();
        mounting::forgetCached();
        ControllerTest::SetUp();
        attach({11, 22});
        controller->CreateSensorDevice(sensor(kA, 1)); // linked to 11
        controller->CreateSensorDevice(sensor(kB, 2)); // linked to 22
        drain();
    }
    void report(std::int64_t uid, std::uint8_t code)
    {
        controller->ScreenOrientationMessageHandler(code, uid, kConnectionSerial);
        drain();
    }
    std::int32_t valueOf(std::int64_t uid)
    {
        const auto tables = tablesOf(*controller);
        const std::lock_guard lock(tables.pAccCriticical);
        for (const auto& s : tables.pSensorArray)
            if (s->sensorIDStr == sensorIdString(uid))
                return s->orientaitonValue;
        return -1;
    }
};

TEST_F(RotationLockTest, ALockedDisplayWaitsAndTurnsAtOnceWhenFreed)
{
    mounting::setOffset(sensorIdString(kA), 90);
    controller->setDisplayKept(11, true);
    report(kA, 2); // 90, mounted 90: 180 once free
    report(kA, 1); // 180: 270 once free
    report(kB, 2); // display 22 is free
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{22, 90}}));
    EXPECT_EQ(valueOf(kA), 3); // the report is read and shown all the same

    controller->setDisplayKept(11, false);
    drain();
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{22, 90}, {11, 270}}));
    // Freeing a free display asks nothing.
    controller->setDisplayKept(11, false);
    drain();
    EXPECT_EQ(display.calls().size(), 2);
}

TEST_F(RotationLockTest, PausingHoldsEveryDisplayAndResumingKeepsTheirOwnLocks)
{
    controller->setDisplayKept(22, true);
    controller->setTurningPaused(true);
    report(kA, 2);
    report(kB, 3);
    EXPECT_TRUE(display.calls().isEmpty());

    controller->setTurningPaused(false); // 22 stays locked on its own
    drain();
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}}));

    controller->setTurningPaused(true);
    controller->releaseAllDisplays(); // frees the pause and 22's lock
    drain();
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}, {11, 90}, {22, 270}}));
    EXPECT_FALSE(rotation_locks::isPaused());
    EXPECT_TRUE(rotation_locks::lockedDisplays().isEmpty());
}

TEST_F(RotationLockTest, NothingTurnsOnUnlockWhileSensorsAreDisabledOrBeforeAReport)
{
    controller->setDisplayKept(11, true);
    controller->setDisplayKept(11, false); // no report yet
    settings::write(settings::DisableSensor, true);
    ViewController::LoadIniParam();
    controller->setDisplayKept(22, true);
    report(kB, 2);
    controller->setDisplayKept(22, false);
    drain();
    EXPECT_TRUE(display.calls().isEmpty());
    settings::write(settings::DisableSensor, false);
    ViewController::LoadIniParam();
}

TEST_F(RotationLockTest, StoredAndReadAtANewStart)
{
    QSignalSpy changed(controller.get(), &ViewController::rotationLockChanged);
    controller->setDisplayKept(22, true);
    controller->setDisplayKept(11, true);
    controller->setTurningPaused(true);
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.at(2), (QVariantList{0u, true})); // the pause stands for every display
    EXPECT_EQ(settings::readString(settings::LockedDisplayList), QStringLiteral("11#22"));
    EXPECT_TRUE(settings::readBool(settings::TurningPaused));

    // A bad entry is dropped; the rest holds.
    settings::write(settings::LockedDisplayList, QStringLiteral("22#x#22"));
    settings::write(settings::TurningPaused, false);
    rotation_locks::forgetCached();
    EXPECT_EQ(rotation_locks::lockedDisplays(), (QList<std::uint32_t>{22}));
    EXPECT_FALSE(rotation_locks::holds(11));
    EXPECT_TRUE(rotation_locks::holds(22));

    const StateSnapshot state = takeStateSnapshot(*controller, nullptr);
    ASSERT_EQ(state.displays.size(), 2);
    EXPECT_FALSE(state.displays[0].locked);
    EXPECT_TRUE(state.displays[1].locked);
    EXPECT_FALSE(state.paused);
}
} // namespace
