#include "core/input_mappings.h"

#include <mutex>
#include <optional>

#include "core/core_logging.h"
#include "platform/log_safe.h"
#include "settings/settings_store.h"

namespace input_mappings {

namespace {
std::mutex g_lock;
std::optional<Map> g_map; // guarded by g_lock

Map& cachedLocked()
{
    if (!g_map)
        g_map = parse(settings::read(settings::InputDeviceDisplayList).toStringList());
    return *g_map;
}

void store(const Map& map) { settings::write(settings::InputDeviceDisplayList, format(map)); }
} // namespace

Map parse(const QStringList& stored)
{
    Map map;
    for (const QString& item : stored) {
        // The number comes first: a device's name may hold any character, ":" too.
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        bool ok = false;
        const std::uint32_t number = colon > 0 ? item.left(colon).toUInt(&ok) : 0;
        const QString device = item.mid(colon + 1);
        if (!ok || device.isEmpty()) {
            qCWarning(lcInputMapping, "Stored input mapping \"%s\" is no \"display:device\"; left out",
                      qPrintable(logSafe(item)));
            continue;
        }
        map.insert(device, number);
    }
    return map;
}

QStringList format(const Map& map)
{
    QStringList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out << QString::number(it.value()) + QLatin1Char(':') + it.key();
    return out;
}

Map all()
{
    const std::lock_guard lock(g_lock);
    return cachedLocked();
}

QStringList devicesOf(std::uint32_t displayNumber)
{
    const std::lock_guard lock(g_lock);
    QStringList out;
    const Map& map = cachedLocked();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value() == displayNumber)
            out << it.key();
    return out;
}

void set(const QString& device, std::uint32_t displayNumber)
{
    Map copy;
    {
        const std::lock_guard lock(g_lock);
        Map& map = cachedLocked();
        if (map.value(device, displayNumber + 1) == displayNumber)
            return;
        map.insert(device, displayNumber);
        copy = map;
    }
    store(copy);
}

bool remove(const QString& device)
{
    Map copy;
    {
        const std::lock_guard lock(g_lock);
        Map& map = cachedLocked();
        if (map.remove(device) == 0)
            return false;
        copy = map;
    }
    store(copy);
    return true;
}

void forgetCached()
{
    const std::lock_guard lock(g_lock);
    g_map.reset();
}

} // namespace input_mappings
