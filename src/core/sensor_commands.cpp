#include "core/sensor_commands.h"

#include <algorithm>

#include "core/core_logging.h"
#include "core/mounting_offsets.h"
#include "core/controller/view_controller.h"

SensorCommandResult setSensorMountingOffset(ViewController& controller, const QString& sensorId, int degrees)
{
    if (!mounting::isValidOffset(degrees))
        return SensorCommandResult::BadAngle;
    {
        const std::lock_guard lock(controller.pAccCriticical);
        const auto s = std::find_if(controller.pSensorArray.cbegin(), controller.pSensorArray.cend(),
                                    [&](const auto& item) { return item->sensorIDStr == sensorId; });
        if (s == controller.pSensorArray.cend())
            return SensorCommandResult::UnknownSensor;
        mounting::setOffset(sensorId, degrees);
        const MySensorItem& sensor = **s;
        // The turn is asked as a report asks it, so disabled sensors turn nothing here either.
        if (sensor.linkedDisplay && sensor.orientaitonValue > 0)
            controller.SetDisplaySettings_rotation(
                sensor.linkedDisplay->deviceID,
                mounting::rotationIndexWithOffset(sensor.orientaitonValue, degrees));
    }
    controller.Redraw();
    return SensorCommandResult::Done;
}

std::optional<std::uint32_t> displayNumberForShownNumber(ViewController& controller, int shownNumber)
{
    const std::lock_guard lock(controller.pAccCriticical);
    for (const auto& display : controller.pDisplayArray)
        if (display->showIndex + 1 == shownNumber)
            return display->deviceID;
    return std::nullopt;
}
