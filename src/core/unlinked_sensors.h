// Sensors the user unlinked: they stay on no display, also after a restart,
// instead of taking the first free one as a sensor without a link does, until
// they are linked again. Stored under their own key, IDs joined by "#".
#pragma once

#include <QString>

namespace unlinked_sensors {

bool contains(const QString& sensorId);
// Stores the change; nothing happens when it was already so.
void add(const QString& sensorId);
void remove(const QString& sensorId);

} // namespace unlinked_sensors
