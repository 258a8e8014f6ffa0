// The bounds every monitor a display service describes must keep: its corner,
// its mode's size and its scale. Outside them the description comes from a
// broken or hostile service, and the geometry worked out from it would
// overflow; every backend turns a monitor into its rectangle here.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

namespace monitor_bounds {

inline constexpr int kMaxCoordinate = 1 << 20; // of a corner, either sign
inline constexpr int kMaxModeSide = 1 << 15; // pixels
inline constexpr double kMinScale = 0.1;
inline constexpr double kMaxScale = 32.0;

// The rectangle a monitor covers: its corner and monitor_layout::logicalSize of
// its mode. None when a value is out of bounds, with the reason in `problem`.
// An invalid modeSize (no current mode) is taken as it is.
std::optional<QRect> monitorRect(QPoint corner, QSize modeSize, std::uint32_t transform, double scale,
                                 bool logicalLayout, QString* problem);

} // namespace monitor_bounds
