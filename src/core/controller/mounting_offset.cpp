// A sensor's mounting offset, set from the keys or the control interface.
#include "core/controller/view_controller.h"

#include <algorithm>

#include "core/mounting_offsets.h"
#include "core/sensor_id.h"

bool ViewController::setSensorMountingOffset(const QString& typedId, int degrees)
{
    // A sensor is named as a person types its ID: blanks and case do not matter.
    const QString sensorId = sensorIdFromTyped(typedId);
    const std::lock_guard lock(pAccCriticical);
    const auto s = std::find_if(pSensorArray.cbegin(), pSensorArray.cend(),
                                [&](const auto& item) { return item->sensorIDStr == sensorId; });
    if (s == pSensorArray.cend())
        return false;
    mounting::setOffset(sensorId, degrees);
    // The turn is asked as a report asks it, so disabled sensors turn nothing here either.
    if ((*s)->orientaitonValue > 0)
        turnToLatestOrientation(**s);
    return true;
}
