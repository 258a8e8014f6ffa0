// The non-zero results of a turn (DisplayBackend::rotationFinished); 0 means the display turned.
#pragma once

namespace rotate_result {
inline constexpr int Ok = 0;
inline constexpr int NoSuchDisplay = 1; // no attached monitor has that number
inline constexpr int BadAngle = 2; // not a multiple of 90 degrees
inline constexpr int Unsupported = 3; // the monitor cannot take that turn
inline constexpr int Refused = 4; // the compositor or X server refused the configuration
inline constexpr int Unreachable = 5; // the display service did not answer or is gone
} // namespace rotate_result
