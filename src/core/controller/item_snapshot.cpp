// Copies of the items for the layers that show them, and the one change of an
// item they make: the drag moves its sensor.
#include "core/controller/view_controller.h"

ItemSnapshot ViewController::itemSnapshot()
{
    ItemSnapshot snapshot;
    const std::lock_guard lock(pAccCriticical);
    for (const auto& display : pDisplayArray)
        snapshot.displays.append({display->deviceID, display->showIndex, display->frame(),
                                  display->disableRotate,
                                  display->linkedSensor ? display->linkedSensor->sensorIDStr : QString()});
    for (const auto& sensor : pSensorArray) {
        SensorItemState s{sensor->sensorIDStr,
                          sensor->frame(),
                          sensor->orientaitonValue,
                          sensor->fromBleFlg != 0,
                          sensor->connectionType,
                          std::nullopt,
                          -1};
        if (sensor->linkedDisplay) {
            s.linkedDisplay = sensor->linkedDisplay->deviceID;
            s.linkedShowIndex = sensor->linkedDisplay->showIndex;
        }
        snapshot.sensors.append(s);
    }
    return snapshot;
}

QRectF ViewController::sensorItemFrame(const std::shared_ptr<MySensorItem>& sensor)
{
    const std::lock_guard lock(pAccCriticical);
    return sensor->frame();
}

void ViewController::moveSensorItem(const std::shared_ptr<MySensorItem>& sensor, QPointF origin)
{
    const std::lock_guard lock(pAccCriticical);
    sensor->MoveWindow(QRectF(origin, sensor->frame().size()));
}
