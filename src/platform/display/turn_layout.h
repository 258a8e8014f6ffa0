// The layout a compositor that moves nothing itself (KWin, wlroots) is sent
// when one of its outputs turns: every enabled output's new position, checked
// against out-of-bounds descriptions first.
#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <optional>

namespace turn_layout {

// One enabled output as the compositor describes it. An invalid mode size
// (no current mode) is taken as it is.
struct Output {
    QPoint position;
    QSize mode;
    std::uint32_t transform = 0;
    double scale = 1.0;
};

struct Plan {
    QList<QPoint> positions; // index for index with the outputs; empty unless laid out
    std::uint32_t newTransform = 0; // of the turned output
};

// The plan for turning outputs.at(turned) by the quarter turn `angle` (0, 90,
// 180 or 270); with layOut, the new positions too. A turned index outside the
// list plans no turn. None when an output's description is out of bounds;
// *malformed is then its index.
std::optional<Plan> plan(const QList<Output>& outputs, qsizetype turned, int angle, bool layOut,
                         qsizetype* malformed);

} // namespace turn_layout
