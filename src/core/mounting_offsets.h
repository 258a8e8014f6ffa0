// How each sensor is mounted on its monitor: 0, 90, 180 or 270 degrees
// clockwise from upright. The offset is added to the angle a report maps to
// before the display is turned. Stored under its own key, "id=degrees"
// items joined by "#", written whole; entries of absent sensors are kept.
// Any thread: read once from the store, then from memory.
#pragma once

#include <QMap>
#include <QString>
#include <cstdint>

namespace mounting {

bool isValidOffset(int degrees);
// 0 for a sensor with no stored offset.
int offsetOf(const QString& sensorId);
// Stores the offset (0 removes the entry); false for an angle that is not a quarter turn.
bool setOffset(const QString& sensorId, int degrees);
// Every stored offset, by sensor.
QMap<QString, int> allOffsets();
// The rotation index (angle / 90) a report's value turns its display to: values
// 1..4 stand for 0..270 degrees and take the offset; others are kept as they are.
std::int32_t rotationIndexWithOffset(std::int32_t value, int offsetDegrees);
// Reads the store again at the next use (the settings file changed under us).
void forgetCached();

} // namespace mounting
