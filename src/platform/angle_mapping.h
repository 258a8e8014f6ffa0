// The one mapping between Orvane's angles and the values each display API takes.
// An angle is the clockwise turn of the monitor; the picture must turn the other
// way, which is RandR's counter-clockwise RR_Rotate_<angle> and the Wayland
// (and Mutter) transform angle/90.
#pragma once

#include <cstdint>
#include <optional>

namespace angle_mapping {

// RandR rotation bits (randr.h RR_Rotate_0/90/180/270, RR_Reflect_X/Y).
inline constexpr std::uint16_t kRandrRotate0 = 1;
inline constexpr std::uint16_t kRandrRotate90 = 2;
inline constexpr std::uint16_t kRandrRotate180 = 4;
inline constexpr std::uint16_t kRandrRotate270 = 8;
inline constexpr std::uint16_t kRandrRotationMask = 0x0f;

// 0, 90, 180 or 270 for any multiple of 90 (360 is 0, -90 is 270); nothing otherwise.
constexpr std::optional<int> normalizedAngle(long long angle)
{
    if (angle % 90 != 0)
        return std::nullopt;
    return static_cast<int>(((angle % 360) + 360) % 360);
}

constexpr std::optional<std::uint16_t> randrRotationForAngle(int angle)
{
    switch (angle) {
    case 0: return kRandrRotate0;
    case 90: return kRandrRotate90;
    case 180: return kRandrRotate180;
    case 270: return kRandrRotate270;
    default: return std::nullopt;
    }
}

// The angle of a RandR rotation value; reflection bits are ignored.
constexpr std::optional<int> angleForRandrRotation(std::uint16_t rotation)
{
    switch (rotation & kRandrRotationMask) {
    case kRandrRotate0: return 0;
    case kRandrRotate90: return 90;
    case kRandrRotate180: return 180;
    case kRandrRotate270: return 270;
    default: return std::nullopt;
    }
}

// wl_output.transform (also Mutter's transform): 0..3 normal and turned, 4..7 flipped.
constexpr std::optional<std::uint32_t> transformForAngle(int angle)
{
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return std::nullopt;
    return static_cast<std::uint32_t>(angle / 90);
}

// The turn part of a transform (a flipped one keeps its flip out of the angle).
constexpr std::optional<int> angleForTransform(std::uint32_t transform)
{
    if (transform > 7)
        return std::nullopt;
    return static_cast<int>(transform % 4) * 90;
}

// True where the transform turns the picture a quarter, swapping width and height.
constexpr bool transformSwapsSize(std::uint32_t transform) { return transform % 2 == 1; }

constexpr bool isFlipped(std::uint32_t transform) { return transform >= 4 && transform <= 7; }

// Keeps a flip while changing the turn.
constexpr std::uint32_t transformWithAngle(std::uint32_t current, std::uint32_t turn)
{
    return (isFlipped(current) ? 4u : 0u) + turn % 4;
}

} // namespace angle_mapping
