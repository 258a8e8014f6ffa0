#include "core/orientation_table.h"

#include <array>

std::int32_t orientationValueForCode(std::uint8_t code)
{
    static constexpr std::array<std::uint8_t, 4> values{3, 2, 4, 1};
    if (code >= 1 && code <= 4)
        return values[code - 1];
    return code;
}

std::int32_t angleForRotationIndex(std::int32_t index) { return (index >= 1 && index <= 3) ? index * 90 : 0; }

std::uint32_t rotationRequestOptions(std::int64_t angle)
{
    constexpr std::uint32_t kSetTransform = 0x400;
    // The framebuffer's rotate values for 0, 90, 180 and 270 degrees.
    static constexpr std::array<std::uint32_t, 4> rotate{0x00, 0x30, 0x60, 0x50};
    if (angle % 90 != 0)
        return kSetTransform;
    std::int64_t quarter = (angle / 90) % 4;
    if (quarter < 0)
        quarter += 4;
    return kSetTransform | (rotate[static_cast<std::size_t>(quarter)] << 16);
}
