#include "core/sensor_commands.h"

#include "core/mounting_offsets.h"
#include "core/controller/view_controller.h"

SensorCommandResult setSensorMountingOffset(ViewController& controller, const QString& sensorId, int degrees)
{
    if (!mounting::isValidOffset(degrees))
        return SensorCommandResult::BadAngle;
    if (!controller.setSensorMountingOffset(sensorId, degrees))
        return SensorCommandResult::UnknownSensor;
    controller.Redraw();
    return SensorCommandResult::Done;
}

std::optional<std::uint32_t> displayNumberForShownNumber(ViewController& controller, int shownNumber)
{
    for (const DisplayItemState& display : controller.itemSnapshot().displays)
        if (display.showIndex + 1 == shownNumber)
            return display.deviceID;
    return std::nullopt;
}
