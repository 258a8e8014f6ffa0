#include "core/sensor_commands.h"

#include "core/core_logging.h"
#include "core/mounting_offsets.h"
#include "core/sensor_id.h"
#include "core/controller/view_controller.h"

SensorCommandResult setSensorMountingOffset(ViewController& controller, const QString& sensorId, int degrees)
{
    if (!mounting::isValidOffset(degrees))
        return SensorCommandResult::BadAngle;
    if (!controller.setSensorMountingOffset(sensorId, degrees)) {
        const QString id = sensorIdFromTyped(sensorId);
        if (!isSensorIdString(id))
            return SensorCommandResult::BadSensorId;
        // A sensor that connects later finds its offset.
        mounting::setOffset(id, degrees);
        qCInfo(lcStoredLinks, "Sensor %s is not connected; its mounting offset is kept for it",
               qPrintable(id));
        return SensorCommandResult::Done;
    }
    controller.Redraw();
    return SensorCommandResult::Done;
}

SensorCommandResult unlinkSensor(ViewController& controller, const QString& sensorId)
{
    return controller.unlinkSensor(sensorId) ? SensorCommandResult::Done : SensorCommandResult::UnknownSensor;
}

std::optional<std::uint32_t> displayNumberForShownNumber(ViewController& controller, int shownNumber)
{
    for (const DisplayItemState& display : controller.itemSnapshot().displays)
        if (display.showIndex + 1 == shownNumber)
            return display.deviceID;
    return std::nullopt;
}
