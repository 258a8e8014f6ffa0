// Stored links between sensors and displays, and their re-derivation.
#include <QSet>

#include "core/core_logging.h"
#include "core/sensor_id.h"
#include "core/stored_links_text.h"
#include "core/unlinked_sensors.h"
#include "core/controller/view_controller.h"
#include "settings/settings_store.h"

// Runs inside pAccCriticical, held by every caller; takes no lock itself.
void ViewController::RefreshDisplayAndSensorMaps()
{
    for (const auto& display : std::as_const(pDisplayArray))
        display->linkedSensor = nullptr;
    for (const auto& sensor : std::as_const(pSensorArray))
        sensor->linkedDisplay = nullptr;

    QMap<QString, QString> stored;
    GetSavedSensorDisplayListMap(stored);
    QSet<QString> claimed;
    for (const QString& displayId : std::as_const(stored))
        claimed.insert(displayId);

    for (const auto& sensor : std::as_const(pSensorArray)) {
        const QString displayId = stored.value(sensor->sensorIDStr);
        if (!displayId.isEmpty()) {
            // A stored link waits for its display and is never given another one.
            const std::int32_t index = GetDisplayIndexByDisplayID(displayId);
            if (index < 0)
                continue;
            MyDisplayItem* display = pDisplayArray.at(index).get();
            if (display->linkedSensor != nullptr) {
                qCInfo(lcStoredLinks, "Sensor %s stays unlinked: display %s is held by sensor %s",
                       qPrintable(sensor->sensorIDStr), qPrintable(displayId),
                       qPrintable(display->linkedSensor->sensorIDStr));
                continue;
            }
            display->linkedSensor = sensor.get();
            sensor->linkedDisplay = display;
            continue;
        }
        if (unlinked_sensors::contains(sensor->sensorIDStr)) {
            qCInfo(lcStoredLinks, "Sensor %s stays unlinked: it was unlinked by the user",
                   qPrintable(sensor->sensorIDStr));
            continue;
        }

        for (const auto& display : std::as_const(pDisplayArray)) {
            const QString candidate = displayIdString(display->deviceID);
            if (display->linkedSensor != nullptr || claimed.contains(candidate))
                continue;
            display->linkedSensor = sensor.get();
            sensor->linkedDisplay = display.get();
            SetSensorMappedDisplayIDString(sensor->sensorIDStr, candidate);
            qCInfo(lcStoredLinks, "Sensor %s takes free display %s", qPrintable(sensor->sensorIDStr),
                   qPrintable(candidate));
            break;
        }
        if (sensor->linkedDisplay == nullptr)
            qCInfo(lcStoredLinks, "Sensor %s stays unlinked: no free display",
                   qPrintable(sensor->sensorIDStr));
    }
}

bool ViewController::SetSensorMappedDisplayIDString(const QString& sensorId, const QString& displayId)
{
    QMap<QString, QString> stored;
    GetSavedSensorDisplayListMap(stored);
    stored.insert(sensorId, displayId);
    SetSavedSensorDisplayListMap(stored);
    unlinked_sensors::remove(sensorId);
    return true;
}

void ViewController::SetSavedSensorDisplayListMap(const QMap<QString, QString>& map)
{
    const QString text = formatStoredLinks(map);
    settings::write(settings::SensorDisplayMapList, text);
    qCDebug(lcStoredLinks, "Stored links: \"%s\"", qPrintable(text));
}

void ViewController::GetSavedSensorDisplayListMap(QMap<QString, QString>& map) const
{
    settings::UnreadablePieces unreadable;
    parseStoredLinks(settings::readString(settings::SensorDisplayMapList), map, &unreadable);
    settings::warnUnreadablePieces(settings::SensorDisplayMapList, unreadable);
}

std::int32_t ViewController::GetDisplayIndexByDisplayID(const QString& displayId) const
{
    const std::int32_t wanted = leadingInt32(displayId);
    for (qsizetype i = 0; i < pDisplayArray.size(); ++i) {
        if (static_cast<std::int32_t>(pDisplayArray.at(i)->deviceID) == wanted)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}
