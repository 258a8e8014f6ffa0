#include "core/rotation_locks.h"

#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <optional>

#include "settings/settings_store.h"

Q_LOGGING_CATEGORY(lcRotationLock, "orvane.lock")

namespace rotation_locks {

namespace {
struct Locks {
    QList<std::uint32_t> displays; // ascending
    bool paused = false;
};

std::mutex g_lock;
std::optional<Locks> g_locks; // guarded by g_lock

Locks& cachedLocked()
{
    if (!g_locks) {
        Locks locks;
        const QString stored = settings::readString(settings::LockedDisplayList);
        for (const QString& item : stored.split(QLatin1Char('#'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const std::uint32_t number = item.trimmed().toUInt(&ok);
            if (ok && !locks.displays.contains(number))
                locks.displays.append(number);
            else if (!ok)
                qCWarning(lcRotationLock, "Stored locked display \"%s\" is no display number; it is ignored",
                          qPrintable(item.left(16)));
        }
        std::sort(locks.displays.begin(), locks.displays.end());
        locks.paused = settings::readBool(settings::TurningPaused);
        g_locks = std::move(locks);
    }
    return *g_locks;
}
} // namespace

bool isLocked(std::uint32_t displayNumber)
{
    const std::lock_guard lock(g_lock);
    return cachedLocked().displays.contains(displayNumber);
}

bool isPaused()
{
    const std::lock_guard lock(g_lock);
    return cachedLocked().paused;
}

bool holds(std::uint32_t displayNumber)
{
    const std::lock_guard lock(g_lock);
    const Locks& locks = cachedLocked();
    return locks.paused || locks.displays.contains(displayNumber);
}

QList<std::uint32_t> lockedDisplays()
{
    const std::lock_guard lock(g_lock);
    return cachedLocked().displays;
}

bool setLocked(std::uint32_t displayNumber, bool locked)
{
    QStringList text;
    {
        const std::lock_guard lock(g_lock);
        QList<std::uint32_t>& displays = cachedLocked().displays;
        if (displays.contains(displayNumber) == locked)
            return false;
        if (locked) {
            displays.append(displayNumber);
            std::sort(displays.begin(), displays.end());
        } else {
            displays.removeAll(displayNumber);
        }
        for (const std::uint32_t number : std::as_const(displays))
            text.append(QString::number(number));
    }
    settings::write(settings::LockedDisplayList, text.join(QLatin1Char('#')));
    qCInfo(lcRotationLock, locked ? "Display %u is kept as it is" : "Display %u turns with its sensor again",
           displayNumber);
    return true;
}

bool setPaused(bool paused)
{
    {
        const std::lock_guard lock(g_lock);
        bool& stored = cachedLocked().paused;
        if (stored == paused)
            return false;
        stored = paused;
    }
    settings::write(settings::TurningPaused, paused);
    qCInfo(lcRotationLock, paused ? "Turning is paused for every display" : "Turning is resumed");
    return true;
}

void forgetCached()
{
    const std::lock_guard lock(g_lock);
    g_locks.reset();
}

} // namespace rotation_locks
