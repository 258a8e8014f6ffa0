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
// and will have the sizes `next` (usually one of them turned). The monitor that
// changes size keeps its top-left corner; every other one keeps its place next to
// its neighbours: a monitor that touched another's edge touches it again, and
// along that edge it keeps its left, right or centre alignment (whichever it was
// nearest to), moved only as much as the new sizes need. The result starts at
// (0, 0), and turning back gives back the first layout. Where that gives an
// overlap or a monitor with no neighbour (as a layout with gaps does), the
// monitors are lined up instead: a column stays a column, anything else becomes a row in the
// current left-to-right order, top-aligned.
QList<QPoint> relayout(const QList<QRect>& current, const QList<QSize>& next);

// True when no two of the rectangles overlap.
bool noOverlap(const QList<QRect>& rects);

// True when rects.at(a) and rects.at(b) share a stretch of an edge (corners alone do not count).
bool adjacent(const QRect& a, const QRect& b);

} // namespace monitor_layout
