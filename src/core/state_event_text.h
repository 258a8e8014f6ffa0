// One event of the state view as `orvane --watch` prints it: a line of its
// kind and "key=value" pairs, or one JSON object with "event" and the details.
#pragma once

#include <QString>
#include <QVariantMap>

// The event kinds (the State interface's Event signal carries one, with its details).
namespace state_event {
inline constexpr const char* sensorRegistered = "sensor-registered"; // sensor, connection
inline constexpr const char* sensorRemoved = "sensor-removed"; // sensor
inline constexpr const char* report = "report"; // sensor, angle
inline constexpr const char* turned = "turned"; // display, number, connector, angle, result
inline constexpr const char* status = "status"; // text
inline constexpr const char* lock = "lock"; // display (0: all), number, locked
} // namespace state_event

// No line break inside: text values are quoted when needed, with \, " and
// control characters escaped.
QString formatEventLine(const QString& kind, const QVariantMap& details, bool json);
