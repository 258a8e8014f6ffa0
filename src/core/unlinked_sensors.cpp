#include "core/unlinked_sensors.h"

#include <QStringList>
#include <mutex>

#include "settings/settings_store.h"

namespace unlinked_sensors {

namespace {
std::mutex g_lock; // one read-change-write at a time

QStringList storedLocked()
{
    return settings::readString(settings::UnlinkedSensorList).split(QLatin1Char('#'), Qt::SkipEmptyParts);
}
} // namespace

bool contains(const QString& sensorId)
{
    const std::lock_guard lock(g_lock);
    return storedLocked().contains(sensorId);
}

void add(const QString& sensorId)
{
    const std::lock_guard lock(g_lock);
    QStringList ids = storedLocked();
    if (sensorId.isEmpty() || ids.contains(sensorId))
        return;
    ids.append(sensorId);
    settings::write(settings::UnlinkedSensorList, ids.join(QLatin1Char('#')));
}

void remove(const QString& sensorId)
{
    const std::lock_guard lock(g_lock);
    QStringList ids = storedLocked();
    if (ids.removeAll(sensorId) == 0)
        return;
    settings::write(settings::UnlinkedSensorList, ids.join(QLatin1Char('#')));
}

} // namespace unlinked_sensors
