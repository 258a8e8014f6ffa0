#include "core/sensor_commands.h"

#include <algorithm>

#include "core/core_logging.h"
#include "core/mounting_offsets.h"
#include "core/sensor_id.h"
#include "core/controller/view_controller.h"

SensorCommandResult linkSensorToDisplay(ViewController& controller, const QString& sensorId,
                                        std::uint32_t displayNumber)
{
    // The drop finds the display by its frame: lay the items out as the window shows them.
    controller.RelayoutDisplayItems(true);
    std::shared_ptr<MySensorItem> sensor;
    {
        const std::lock_guard lock(controller.pAccCriticical);
        const auto s = std::find_if(controller.pSensorArray.cbegin(), controller.pSensorArray.cend(),
                                    [&](const auto& item) { return item->sensorIDStr == sensorId; });
        if (s == controller.pSensorArray.cend())
            return SensorCommandResult::UnknownSensor;
        const auto d = std::find_if(controller.pDisplayArray.cbegin(), controller.pDisplayArray.cend(),
                                    [&](const auto& item) { return item->deviceID == displayNumber; });
        if (d == controller.pDisplayArray.cend())
            return SensorCommandResult::UnknownDisplay;
        sensor = *s;
        // Put down in the display's middle: the drop then links it as if dragged there.
        const QRectF frame = sensor->frame();
        const QPointF centre = (*d)->frame().center();
        sensor->MoveWindow(QRectF(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2,
                                  frame.width(), frame.height()));
        qCDebug(lcStoredLinks, "Sensor %s put down on display %d without a drag", qPrintable(sensorId),
                (*d)->showIndex + 1);
    }
    controller.DropView_sensor(sensor);
    return SensorCommandResult::Done;
}

SensorCommandResult setSensorMountingOffset(ViewController& controller, const QString& sensorId, int degrees)
{
    if (!mounting::isValidOffset(degrees))
        return SensorCommandResult::BadAngle;
    {
        const std::lock_guard lock(controller.pAccCriticical);
        const auto s = std::find_if(controller.pSensorArray.cbegin(), controller.pSensorArray.cend(),
                                    [&](const auto& item) { return item->sensorIDStr == sensorId; });
        if (s == controller.pSensorArray.cend()) {
            if (!isSensorIdString(sensorId))
                return SensorCommandResult::BadSensorId;
            // IDs are written in lower case; a sensor that connects later finds its offset.
            mounting::setOffset(sensorId.toLower(), degrees);
            qCInfo(lcStoredLinks, "Sensor %s is not connected; its mounting offset is kept for it",
                   qPrintable(sensorId.toLower()));
            return SensorCommandResult::Done;
        }
        mounting::setOffset(sensorId, degrees);
        // The turn is asked as a report asks it, so disabled sensors turn nothing here either.
        if ((*s)->orientaitonValue > 0)
            controller.turnToLatestOrientation(**s);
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
    const std::lock_guard lock(controller.pAccCriticical);
    for (const auto& display : controller.pDisplayArray)
        if (display->showIndex + 1 == shownNumber)
            return display->deviceID;
    return std::nullopt;
}
