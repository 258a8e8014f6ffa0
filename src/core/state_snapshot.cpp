#include "core/state_snapshot.h"

#include <mutex>

#include "core/mounting_offsets.h"
#include "core/orientation_table.h"
#include "core/rotation_locks.h"
#include "core/controller/view_controller.h"
#include "platform/display_backend.h"

bool operator==(const SensorState& a, const SensorState& b)
{
    return a.id == b.id && a.connection == b.connection && a.orientation == b.orientation &&
           a.display == b.display && a.mounting == b.mounting;
}

bool operator==(const DisplayState& a, const DisplayState& b)
{
    return a.index == b.index && a.number == b.number && a.connector == b.connector && a.width == b.width &&
           a.height == b.height && a.angle == b.angle && a.sensor == b.sensor && a.locked == b.locked;
}

StateSnapshot takeStateSnapshot(ViewController& controller, DisplayBackend* backend)
{
    // The backend is asked first: it may make a bus call, which must not run under the lock.
    const QList<DisplayInfo> screens = backend ? backend->screens() : QList<DisplayInfo>{};
    StateSnapshot state;
    state.paused = rotation_locks::isPaused();
    const std::lock_guard lock(controller.pAccCriticical);
    for (const auto& item : controller.pDisplayArray) {
        DisplayState display;
        display.index = item->showIndex + 1;
        display.number = item->deviceID;
        for (const DisplayInfo& screen : screens) {
            if (screen.number == item->deviceID) {
                display.connector = screen.connector;
                display.width = screen.geometry.width();
                display.height = screen.geometry.height();
                display.angle = screen.angle;
            }
        }
        if (item->linkedSensor)
            display.sensor = item->linkedSensor->sensorIDStr;
        display.locked = rotation_locks::holds(item->deviceID);
        state.displays << display;
    }
    for (const auto& item : controller.pSensorArray) {
        SensorState sensor;
        sensor.id = item->sensorIDStr;
        sensor.connection = item->connectionType == 2 ? QStringLiteral("ble") : QStringLiteral("serial");
        if (item->orientaitonValue >= 1 && item->orientaitonValue <= 4)
            sensor.orientation = angleForRotationIndex(item->orientaitonValue - 1);
        if (item->linkedDisplay)
            sensor.display = item->linkedDisplay->showIndex + 1;
        sensor.mounting = mounting::offsetOf(item->sensorIDStr);
        state.sensors << sensor;
    }
    return state;
}
