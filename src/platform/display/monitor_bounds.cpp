#include "platform/display/monitor_bounds.h"

#include <cmath>
#include <cstdlib>

#include "platform/display/monitor_layout.h"

namespace monitor_bounds {

std::optional<QRect> monitorRect(QPoint corner, QSize modeSize, std::uint32_t transform, double scale,
                                 bool logicalLayout, QString* problem)
{
    QString scratch;
    if (!problem)
        problem = &scratch;
    if (std::abs(corner.x()) > kMaxCoordinate || std::abs(corner.y()) > kMaxCoordinate) {
        *problem = QStringLiteral("a monitor at %1,%2, beyond ±%3")
                       .arg(corner.x())
                       .arg(corner.y())
                       .arg(kMaxCoordinate);
        return std::nullopt;
    }
    const bool noMode = modeSize == QSize();
    if (!noMode && (modeSize.width() < 1 || modeSize.width() > kMaxModeSide || modeSize.height() < 1 ||
                    modeSize.height() > kMaxModeSide)) {
        *problem = QStringLiteral("a mode of %1x%2, outside 1..%3")
                       .arg(modeSize.width())
                       .arg(modeSize.height())
                       .arg(kMaxModeSide);
        return std::nullopt;
    }
    if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale) {
        *problem = QStringLiteral("a scale of %1, outside %2..%3").arg(scale).arg(kMinScale).arg(kMaxScale);
        return std::nullopt;
    }
    return QRect(corner, monitor_layout::logicalSize(modeSize, transform, scale, logicalLayout));
}

} // namespace monitor_bounds
