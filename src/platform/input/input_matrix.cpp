/*
 * Turns the output's place in the screen into fractions of the screen's size and arranges them by
 * rotation.
 */
#include "platform/input/input_matrix.h"

#include "platform/angle_mapping.h"

namespace input_matrix {

Matrix forOutput(const QRect& output, const QSize& screen, int randrRotation)
{
    // Guards the divisions below against a screen without a size.
    if (screen.width() <= 0 || screen.height() <= 0)
        return kIdentity;
    // Each case written out, as xinput does, so no rounding of a product creeps in.
    const float x = float(1.0 * output.x() / screen.width());
    const float y = float(1.0 * output.y() / screen.height());
    const float w = float(1.0 * output.width() / screen.width());
    const float h = float(1.0 * output.height() / screen.height());
    switch (randrRotation & angle_mapping::kRandrRotationMask) {
    // For the right half of a screen, x = 0.5, w = 0.5, y = 0, h = 1: the device's origin lands at
    // (1, 0), the output's top right corner.
    case angle_mapping::kRandrRotate90: return {0, -w, x + w, h, 0, y, 0, 0, 1};
    case angle_mapping::kRandrRotate180: return {-w, 0, x + w, 0, -h, y + h, 0, 0, 1};
    case angle_mapping::kRandrRotate270: return {0, w, x, -h, 0, y + h, 0, 0, 1};
    default: return {w, 0, x, 0, h, y, 0, 0, 1};
    }
}

} // namespace input_matrix
