#include "core/mounting_offsets.h"

#include <QLoggingCategory>
#include <mutex>
#include <optional>

#include "core/stored_links_text.h"
#include "settings/settings_store.h"

Q_LOGGING_CATEGORY(lcMounting, "orvane.mounting")

namespace mounting {

namespace {
std::mutex g_lock;
std::optional<QMap<QString, int>> g_offsets; // guarded by g_lock

QMap<QString, int>& cachedLocked()
{
    if (!g_offsets) {
        StoredLinkMap text;
        settings::UnreadablePieces unreadable;
        parseStoredLinks(settings::readString(settings::SensorMountingOffsetList), text, &unreadable);
        settings::warnUnreadablePieces(settings::SensorMountingOffsetList, unreadable);
        QMap<QString, int> offsets;
        for (auto it = text.cbegin(); it != text.cend(); ++it) {
            const int degrees = it.value().toInt();
            if (isValidOffset(degrees) && degrees != 0)
                offsets.insert(it.key(), degrees);
            else if (!isValidOffset(degrees))
                qCWarning(lcMounting, "Stored mounting offset %d of sensor %s is no quarter turn; 0 is used",
                          degrees, qPrintable(it.key()));
        }
        g_offsets = std::move(offsets);
    }
    return *g_offsets;
}
} // namespace

bool isValidOffset(int degrees) { return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270; }

int offsetOf(const QString& sensorId)
{
    const std::lock_guard lock(g_lock);
    return cachedLocked().value(sensorId, 0);
}

QMap<QString, int> allOffsets()
{
    const std::lock_guard lock(g_lock);
    return cachedLocked();
}

bool setOffset(const QString& sensorId, int degrees)
{
    if (!isValidOffset(degrees) || sensorId.isEmpty())
        return false;
    StoredLinkMap text;
    {
        const std::lock_guard lock(g_lock);
        QMap<QString, int>& offsets = cachedLocked();
        if (degrees == 0)
            offsets.remove(sensorId);
        else
            offsets.insert(sensorId, degrees);
        for (auto it = offsets.cbegin(); it != offsets.cend(); ++it)
            text.insert(it.key(), QString::number(it.value()));
    }
    settings::write(settings::SensorMountingOffsetList, formatStoredLinks(text));
    qCInfo(lcMounting, "Sensor %s is mounted turned by %d degrees", qPrintable(sensorId), degrees);
    return true;
}

std::int32_t rotationIndexWithOffset(std::int32_t value, int offsetDegrees)
{
    if (value < 1 || value > 4)
        return value - 1;
    return (value - 1 + offsetDegrees / 90) % 4;
}

void forgetCached()
{
    const std::lock_guard lock(g_lock);
    g_offsets.reset();
}

} // namespace mounting
