#include "core/state_snapshot.h"

#include "core/input_mappings.h"
#include "core/mounting_offsets.h"
#include "core/orientation_table.h"
#include "core/rotation_locks.h"
#include "core/controller/view_controller.h"
#include "platform/display_backend.h"

StateSnapshot takeStateSnapshot(ViewController& controller, DisplayBackend* backend)
{
    // The backend is asked first: it may make a bus call, which must not run under the table lock.
    const QList<DisplayInfo> screens = backend ? backend->screens() : QList<DisplayInfo>{};
    StateSnapshot state;
    state.paused = rotation_locks::isPaused();
    const ItemSnapshot items = controller.itemSnapshot();
    for (const DisplayItemState& item : items.displays) {
        DisplayState display;
        display.index = item.showIndex + 1;
        display.number = item.deviceID;
        for (const DisplayInfo& screen : screens) {
            if (screen.number == item.deviceID) {
                display.connector = screen.connector;
                display.width = screen.geometry.width();
                display.height = screen.geometry.height();
                display.angle = screen.angle;
            }
        }
        display.sensor = item.linkedSensor;
        display.inputs = input_mappings::devicesOf(item.deviceID);
        display.locked = rotation_locks::holds(item.deviceID);
        state.displays << display;
    }
    for (const SensorItemState& item : items.sensors) {
        SensorState sensor;
        sensor.id = item.sensorIDStr;
        sensor.connection =
            isBleConnection(item.connectionType) ? QStringLiteral("ble") : QStringLiteral("serial");
        if (item.orientaitonValue >= 1 && item.orientaitonValue <= 4)
            sensor.orientation = angleForRotationIndex(item.orientaitonValue - 1);
        sensor.display = item.linkedShowIndex + 1;
        sensor.mounting = mounting::offsetOf(item.sensorIDStr);
        state.sensors << sensor;
    }
    return state;
}
