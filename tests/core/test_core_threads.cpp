// Registration, reports and removal on a link thread (as BLE sensors do)
// while the main thread follows display changes.
#include <atomic>
#include <thread>

#include "controller_fixture.h"
#include "view_controller_test_access.h"

using CoreThreadsTest = ControllerTest;

TEST_F(CoreThreadsTest, LinkThreadAndDisplayChangesKeepTheTablesConsistent)
{
    attach({11, 22});
    std::atomic<bool> done{false};
    std::thread link([&] {
        for (int round = 0; round < 200; ++round) {
            const std::int64_t uid = 0x100 + round % 3;
            controller->CreateSensorDevice(sensor(uid, 1, kConnectionBle, 6, 0x001));
            controller->ScreenOrientationMessageHandler(static_cast<std::uint8_t>(1 + round % 4), uid,
                                                        kConnectionBle);
            if (round % 5 == 4)
                controller->OnDeviceRemoved(0, uid);
        }
        done = true;
    });
    int flips = 0;
    while (!done) {
        attach(flips++ % 2 ? QList<std::uint32_t>{11, 22} : QList<std::uint32_t>{22});
        controller->ScreenOrientationMessageHandler(2, 0x100, kConnectionSerial);
    }
    link.join();
    attach({11, 22});
    drain();

    expectLinksConsistent();
    const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
    for (const auto& s : std::as_const(tablesOf(*controller).pSensorArray))
        EXPECT_TRUE(s->fromBleFlg);
    EXPECT_LE(tablesOf(*controller).pSensorArray.size(), 3);
    EXPECT_GT(redraws, 0);
}
