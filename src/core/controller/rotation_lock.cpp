// Keeping displays as they stand: one display by the user's choice, or every
// display while turning is paused. The sensor's reports are still read and
// shown; when a display is free again it turns at once to its sensor's latest
// orientation, by the same rule as a display that comes back.
#include "core/core_logging.h"
#include "core/rotation_locks.h"
#include "core/controller/view_controller.h"

void ViewController::setDisplayKept(std::uint32_t displayId, bool kept)
{
    if (!rotation_locks::setLocked(displayId, kept))
        return;
    if (!kept && !rotation_locks::isPaused())
        applyLatestOrientations("it is no longer kept as it is", {displayId});
    Redraw();
    emit rotationLockChanged(displayId, kept);
}

void ViewController::setTurningPaused(bool paused)
{
    if (!rotation_locks::setPaused(paused))
        return;
    if (!paused)
        applyLatestOrientations("turning is resumed");
    Redraw();
    emit rotationLockChanged(0, paused);
}

void ViewController::releaseAllDisplays()
{
    const QList<std::uint32_t> locked = rotation_locks::lockedDisplays();
    const bool wasPaused = rotation_locks::setPaused(false);
    for (const std::uint32_t displayId : locked)
        rotation_locks::setLocked(displayId, false);
    if (!wasPaused && locked.isEmpty())
        return;
    applyLatestOrientations("every display turns with its sensor again");
    Redraw();
    if (wasPaused)
        emit rotationLockChanged(0, false);
    for (const std::uint32_t displayId : locked)
        emit rotationLockChanged(displayId, false);
}

bool ViewController::displayKept(std::uint32_t displayId, const char* what) const
{
    if (!rotation_locks::holds(displayId))
        return false;
    qCInfo(lcRotation, "Display %u is kept as it is (%s); %s", displayId,
           rotation_locks::isPaused() ? "turning is paused" : "locked", what);
    return true;
}
