// Where monitors go after one of them turned. Compositors such as Mutter re-lay
// nothing and refuse gaps and overlaps, so every position is recomputed here.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

namespace monitor_layout {

// The size a monitor covers: the mode's size, width and height swapped for a
// quarter-turn transform, divided by the scale (rounded) in a logical layout.
QSize logicalSize(QSize modeSize, std::uint32_t transform, double scale, bool logicalLayout);

// New top-left corners, index for index, for monitors that now cover `current`
// and will have the sizes `next`. A column (each monitor starts at or below the
// bottom of the one above) stays a column, left-aligned at x = 0; anything else
// becomes a row in the current left-to-right order (ties by y, then by index),
// top-aligned at y = 0. Either way the result starts at (0, 0), neighbours touch,
// and nothing overlaps.
QList<QPoint> relayout(const QList<QRect>& current, const QList<QSize>& next);

} // namespace monitor_layout
