// A settle time: a display turns only once its sensor has reported the same
// orientation for that long. Without one (the default) reports turn at once,
// in the report handler itself.
#include <QTimer>

#include "core/core_logging.h"
#include "core/settle_time.h"
#include "core/controller/view_controller.h"
#include "links/link_clock.h"

// Holds back a display's turn until its sensor has kept one orientation for the settle time. A
// report turns the display at once or marks the sensor as waiting and asks for a check. The check
// runs on the main thread, turns what is due and schedules itself again for the nearest sensor
// left.
std::uint64_t ViewController::settleClockMs() const
{
    return m_platform.linkClock ? m_platform.linkClock->now() : monotonicMilliseconds();
}

void ViewController::turnOrWaitUntilStill(MySensorItem& sensor)
{
    const int delay = settle_time::delayMs();
    if (delay == 0) {
        // Ends a wait begun under a nonzero setting, so a check still pending skips this sensor.
        sensor.turnWaitsForStill = false;
        turnToLatestOrientation(sensor);
        return;
    }
    sensor.turnWaitsForStill = true;
    const std::uint64_t still = settleClockMs() - sensor.orientationSinceMs;
    qCDebug(lcRotation, "Sensor %s: its display turns once it stays still for %d ms",
            qPrintable(sensor.sensorIDStr), delay);
    // With a delay of 500 and 120 ms still, the check comes in 380 ms. Even at 0 it goes through
    // the event loop, because pAccCriticical is held here and the check locks it again.
    checkStillSensorsIn(still >= std::uint64_t(delay) ? 0 : int(std::uint64_t(delay) - still));
}

void ViewController::checkStillSensorsIn(int ms)
{
    // Reports come on any link's thread; the timer lives on the main thread.
    QMetaObject::invokeMethod(
        this, [this, ms] { QTimer::singleShot(ms, this, [this] { turnStillSensorsDisplays(); }); },
        Qt::QueuedConnection);
}

void ViewController::turnStillSensorsDisplays()
{
    const int delay = settle_time::delayMs();
    const std::uint64_t now = settleClockMs();
    std::uint64_t nextDueIn = 0;
    const std::lock_guard lock(pAccCriticical);
    for (const auto& sensor : std::as_const(pSensorArray)) {
        if (!sensor->turnWaitsForStill)
            continue;
        if (sensor->linkedDisplay == nullptr) {
            sensor->turnWaitsForStill = false;
            continue;
        }
        const std::uint64_t still = now - sensor->orientationSinceMs;
        if (still < std::uint64_t(delay)) {
            const std::uint64_t dueIn = std::uint64_t(delay) - still;
            // Zero stands for none found yet; dueIn is at least 1 here, so the two cannot be
            // confused. Of 300 and 50, 50 is kept.
            nextDueIn = nextDueIn == 0 ? dueIn : std::min(nextDueIn, dueIn);
            continue;
        }
        sensor->turnWaitsForStill = false;
        qCInfo(lcRotation, "Sensor %s stayed still for %llu ms at orientation %d",
               qPrintable(sensor->sensorIDStr), static_cast<unsigned long long>(still),
               sensor->orientaitonValue);
        turnToLatestOrientation(*sensor);
    }
    if (nextDueIn > 0)
        checkStillSensorsIn(int(nextDueIn));
}
