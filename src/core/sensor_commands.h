// What the keyboard, the context menu and the control interface ask of a
// sensor, done through the same paths as a report. (A link is the controller's
// linkSensor, which a drop calls too.)
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class ViewController;

enum class SensorCommandResult { Done, UnknownSensor, UnknownDisplay, BadAngle, BadSensorId };

// Stores how a sensor is mounted (0, 90, 180, 270) and turns its display anew
// when it is linked and has reported. A sensor not connected now is stored for
// when it connects, if its ID is one a sensor can have.
SensorCommandResult setSensorMountingOffset(ViewController& controller, const QString& sensorId, int degrees);

// Removes the sensor's stored link and frees its display; it stays registered.
SensorCommandResult unlinkSensor(ViewController& controller, const QString& sensorId);

// The display number of the display whose item shows shownNumber (1, 2, ...).
std::optional<std::uint32_t> displayNumberForShownNumber(ViewController& controller, int shownNumber);
