// The coordinate transformation matrix that makes an absolute input device
// cover one output of an X screen, turned as the output is: the matrix
// `xinput map-to-output` sets, row by row.
#pragma once

#include <QRect>
#include <QSize>
#include <array>

namespace input_matrix {

using Matrix = std::array<float, 9>;

inline constexpr Matrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// output: the output's rectangle in the screen (as turned); screen: the screen's
// size; randrRotation: the output's RandR rotation bits (reflections are ignored).
Matrix forOutput(const QRect& output, const QSize& screen, int randrRotation);

} // namespace input_matrix
