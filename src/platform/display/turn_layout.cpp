#include "platform/display/turn_layout.h"

#include <QRect>

#include "platform/angle_mapping.h"
#include "platform/display/monitor_bounds.h"
#include "platform/display/monitor_layout.h"

namespace turn_layout {

std::optional<Plan> plan(const QList<Output>& outputs, qsizetype turned, int angle, bool layOut,
                         qsizetype* malformed)
{
    Plan plan;
    QList<QRect> current;
    QList<QSize> next;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const Output& output = outputs.at(i);
        const std::optional<QRect> rect = monitor_bounds::monitorRect(
            output.position, output.mode, output.transform, output.scale, true, nullptr);
        if (!rect) {
            if (malformed)
                *malformed = i;
            return std::nullopt;
        }
        std::uint32_t transform = output.transform;
        if (i == turned)
            transform = plan.newTransform =
                angle_mapping::transformWithAngle(output.transform, *angle_mapping::transformForAngle(angle));
        current.append(*rect);
        next.append(monitor_layout::logicalSize(output.mode, transform, output.scale, true));
    }
    if (layOut)
        plan.positions = monitor_layout::relayout(current, next);
    return plan;
}

} // namespace turn_layout
