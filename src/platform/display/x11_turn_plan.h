// What an X11 screen becomes when one of its CRTCs turns: where every active
// CRTC goes, which of them change, and the screen's new size, checked against
// the turns the CRTC offers and the largest screen the server takes.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <cstdint>

#include "platform/angle_mapping.h"

namespace x11_turn_plan {

// One active CRTC as the server describes it.
struct Crtc {
    QRect rect; // where it is now, in screen pixels
    QSize mode; // its mode's size, not turned
    std::uint16_t rotation = angle_mapping::kRandrRotate0; // RandR rotation and reflection bits
    std::uint16_t rotations = angle_mapping::kRandrRotate0; // the ones it offers
};

struct Screen {
    QSize size;
    QSize sizeMm;
    QSize minimum;
    QSize maximum;
};

// A CRTC that moves, turns or changes size.
struct Change {
    qsizetype crtc = 0; // its index in the list planned from
    QRect rect; // where it goes
    std::uint16_t rotation = angle_mapping::kRandrRotate0;
};

enum class Outcome { Planned, NotOffered, TooLarge };

struct Plan {
    Outcome outcome = Outcome::Planned;
    QList<Change> changes; // in the order of the CRTCs
    QSize screenSize; // after the turn, at least the smallest the server takes
    QSize screenSizeMm; // in proportion to the old size
    bool resize = false; // the screen's size changes
};

// The plan for turning crtcs.at(turned) to the quarter turn `angle` (0, 90,
// 180 or 270). The turned CRTC keeps its reflection; the others stay as they
// are and only move, so that the monitors stay side by side.
Plan plan(const QList<Crtc>& crtcs, qsizetype turned, int angle, const Screen& screen);

} // namespace x11_turn_plan
