// A sensor unlinked on request: its stored link goes and its display is free
// for another sensor; it stays registered, on no display, until it is linked.
#include <algorithm>

#include "core/core_logging.h"
#include "core/unlinked_sensors.h"
#include "core/controller/view_controller.h"

bool ViewController::unlinkSensor(const QString& sensorId)
{
    {
        const std::lock_guard lock(pAccCriticical);
        const bool registered = std::any_of(pSensorArray.cbegin(), pSensorArray.cend(),
                                            [&](const auto& s) { return s->sensorIDStr == sensorId; });
        QMap<QString, QString> stored;
        GetSavedSensorDisplayListMap(stored);
        const QString display = stored.take(sensorId);
        if (!registered && display.isEmpty())
            return false;
        unlinked_sensors::add(sensorId);
        if (!display.isEmpty())
            SetSavedSensorDisplayListMap(stored);
        qCInfo(lcStoredLinks, "Sensor %s unlinked%s", qPrintable(sensorId),
               display.isEmpty() ? "" : qPrintable(QStringLiteral(" from display %1").arg(display)));
        RefreshDisplayAndSensorMaps();
    }
    Redraw();
    return true;
}
