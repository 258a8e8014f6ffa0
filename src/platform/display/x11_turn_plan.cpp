/*
 * Works out the layout from the caller's data alone, without talking to the server. A turn the
 * CRTC offers gives new sizes, relayout() turns those into positions, and the union of the
 * rectangles becomes the screen size, raised to the minimum and refused above the maximum. The
 * lists share one index, which Change also carries.
 */
#include "platform/display/x11_turn_plan.h"

#include <algorithm>
#include <cmath>

#include "platform/display/monitor_layout.h"

namespace x11_turn_plan {

namespace {
// RandR's RR_Reflect_X and RR_Reflect_Y.
constexpr std::uint16_t kReflections = 0x30;

// If 1920 pixels over 508 mm become 1080, the result is 285.75, rounded to 286 mm. An old length
// of zero gives 0 rather than a division by zero.
int scaled(int length, int oldLength, int oldMm)
{
    return oldLength > 0 ? static_cast<int>(std::lround(double(length) * oldMm / oldLength)) : 0;
}
} // namespace

Plan plan(const QList<Crtc>& crtcs, qsizetype turned, int angle, const Screen& screen)
{
    Plan plan;
    const Crtc& crtc = crtcs.at(turned);
    const std::uint16_t turn = *angle_mapping::randrRotationForAngle(angle);
    if (!(crtc.rotations & turn)) {
        plan.outcome = Outcome::NotOffered;
        return plan;
    }
    const auto wanted = static_cast<std::uint16_t>(turn | (crtc.rotation & kReflections));

    // The turned CRTC swaps its size, every CRTC moves so they stay adjacent.
    QList<QRect> current;
    QList<QSize> next;
    for (qsizetype i = 0; i < crtcs.size(); ++i) {
        current.append(crtcs.at(i).rect);
        if (i == turned) {
            const QSize mode = crtcs.at(i).mode;
            // The mode is not turned, so 1920x1080 gives 1080x1920 at 270 degrees even when the
            // CRTC already stands at 90; transposing rect would swap it back.
            next.append(angle_mapping::transformSwapsSize(*angle_mapping::transformForAngle(angle))
                            ? mode.transposed()
                            : mode);
        } else {
            next.append(crtcs.at(i).rect.size());
        }
    }
    const QList<QPoint> positions = monitor_layout::relayout(current, next);
    QRect bounds;
    for (qsizetype i = 0; i < crtcs.size(); ++i) {
        const Crtc& c = crtcs.at(i);
        const QRect rect(positions.at(i), next.at(i));
        bounds = bounds.united(rect);
        const std::uint16_t rotation = i == turned ? wanted : c.rotation;
        if (rect != c.rect || rotation != c.rotation)
            plan.changes.append({i, rect, rotation});
    }

    plan.screenSize = QSize(std::max(bounds.width(), screen.minimum.width()),
                            std::max(bounds.height(), screen.minimum.height()));
    if (plan.screenSize.width() > screen.maximum.width() ||
        plan.screenSize.height() > screen.maximum.height()) {
        plan.outcome = Outcome::TooLarge;
        // A refused plan lists no changes, but screenSize still holds the size that was too large.
        plan.changes.clear();
        return plan;
    }
    plan.resize = plan.screenSize != screen.size;
    plan.screenSizeMm = QSize(scaled(plan.screenSize.width(), screen.size.width(), screen.sizeMm.width()),
                              scaled(plan.screenSize.height(), screen.size.height(), screen.sizeMm.height()));
    return plan;
}

} // namespace x11_turn_plan
