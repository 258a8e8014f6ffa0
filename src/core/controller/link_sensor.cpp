// Linking a sensor to a display: the one rule the drop, the keys and the
// control interface share.
#include "core/controller/view_controller.h"

#include <algorithm>

#include "core/core_logging.h"
#include "core/sensor_id.h"

namespace {

QString displayIdString(const MyDisplayItem& display)
{
    return QString::number(static_cast<std::int32_t>(display.deviceID));
}

} // namespace

SensorCommandResult ViewController::linkSensor(const QString& typedId, std::uint32_t displayId)
{
    // A sensor is named as a person types its ID: blanks and case do not matter.
    const QString sensorId = sensorIdFromTyped(typedId);
    {
        const std::lock_guard lock(pAccCriticical);
        const auto s = std::find_if(pSensorArray.cbegin(), pSensorArray.cend(),
                                    [&](const auto& item) { return item->sensorIDStr == sensorId; });
        if (s == pSensorArray.cend())
            return SensorCommandResult::UnknownSensor;
        const auto d = std::find_if(pDisplayArray.cbegin(), pDisplayArray.cend(),
                                    [&](const auto& item) { return item->deviceID == displayId; });
        if (d == pDisplayArray.cend())
            return SensorCommandResult::UnknownDisplay;
        MySensorItem& sensor = **s;
        MyDisplayItem* target = d->get();
        MyDisplayItem* old = sensor.linkedDisplay;

        // The links set below in memory are the link as it was asked for; the
        // re-derivation at the end replaces them with what the stored links give
        // (the same, unless an earlier sensor's stored link claims a display), so
        // only the refresh flags and the stored links outlast this function.
        MySensorItem* prev = target->linkedSensor;
        sensor.refreshFlg = 1;
        target->linkedSensor = &sensor;
        sensor.linkedDisplay = target;
        if (prev && prev != &sensor) {
            // The displaced sensor takes the linked one's former display, or
            // none: the re-derivation then treats it as never linked.
            prev->refreshFlg = 1;
            prev->linkedDisplay = old;
            if (old) {
                old->linkedSensor = prev;
                SetSensorMappedDisplayIDString(prev->sensorIDStr, displayIdString(*old));
            } else {
                SetSensorMappedDisplayIDString(prev->sensorIDStr, QString());
            }
            qCInfo(lcStoredLinks, "Sensor %s displaced from display %d by sensor %s",
                   qPrintable(prev->sensorIDStr), target->showIndex + 1, qPrintable(sensor.sensorIDStr));
        }
        const QString id = displayIdString(*target);
        SetSensorMappedDisplayIDString(sensor.sensorIDStr, id);
        qCInfo(lcStoredLinks, "Sensor %s linked to display %d (ID %s)", qPrintable(sensor.sensorIDStr),
               target->showIndex + 1, qPrintable(id));
        RefreshDisplayAndSensorMaps();
    }
    Redraw();
    return SensorCommandResult::Done;
}
