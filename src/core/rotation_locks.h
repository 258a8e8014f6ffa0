// Displays the user keeps as they stand: each one by its display number, and
// all of them at once while turning is paused. Reports are still read and
// shown; only the turn is held back. Both are stored (the list under its own
// key, numbers joined by "#"; the pause as a boolean) and survive a restart.
// Any thread: read once from the store, then from memory.
#pragma once

#include <QList>
#include <cstdint>

namespace rotation_locks {

// The display's own lock, whatever the pause.
bool isLocked(std::uint32_t displayNumber);
bool isPaused();
// Locked or paused: a turn of this display waits.
bool holds(std::uint32_t displayNumber);
// Stores the change; false when it was already so.
bool setLocked(std::uint32_t displayNumber, bool locked);
bool setPaused(bool paused);
// Every display locked on its own, in ascending order.
QList<std::uint32_t> lockedDisplays();
// Reads the store again at the next use (the settings file changed under us).
void forgetCached();

} // namespace rotation_locks
