// From a sensor's orientation code to the value its record keeps, and from
// there to the clockwise angle of its monitor and the request options.
#pragma once

#include <cstdint>

// Codes 1..4 map to 3, 2, 4, 1; any other code is kept as it is.
std::int32_t orientationValueForCode(std::uint8_t code);

// Rotation index (value - 1) to degrees: 1, 2, 3 -> 90, 180, 270; all else 0.
std::int32_t angleForRotationIndex(std::int32_t index);

// The framebuffer transform request bit with the rotation in bits 16 and up,
// chosen by (angle / 90) mod 4; angles that are no multiple of 90 give the 0
// entry. Kept and logged so every request can be checked against the table.
std::uint32_t rotationRequestOptions(std::int64_t angle);
