// The temporary files the settings writer leaves when Orvane is ended in the
// middle of a write (kill -9, a power cut). QSettings writes a new file and
// renames it over the old one; on Linux it links the new file under
// "Orvane.conf." and six random letters first, and a kill between that link
// and the rename leaves the name for good. A kill can leave the writer's lock
// file too, empty, which holds every later write back for half a minute.
#pragma once

#include <QString>

namespace settings {

// Whether fileName is one of those names for the settings file settingsName.
bool isWriterTemporaryName(const QString& fileName, const QString& settingsName);

// Removes, at start, those files beside the settings file at settingsPath:
// only regular files of this user with such a name, and only while holding
// the writer's own lock, so that a write of another running copy is never
// cut short (when the lock is not had within lockWaitMs, nothing is removed).
// The writer's lock that a writer killed before it wrote into it left empty
// is taken over on the way. Says in the log what it removed. Returns how many
// temporary files it removed.
int removeStaleTemporaryFiles(const QString& settingsPath, int lockWaitMs = 2000);

} // namespace settings
