// Where the main view's items stand, as a pure function of the view's size
// and the tables' counts. Coordinates are the view's own: origin at the
// bottom left, y growing upwards; the widgets convert once, when they draw.
#pragma once

#include <QList>
#include <QRectF>

namespace layout {

// Item sizes.
inline constexpr double kDisplayWidth = 120;
inline constexpr double kDisplayHeight = 120;
inline constexpr double kSensorWidth = 43;
inline constexpr double kSensorHeight = 69;

// Spacing of the rows.
inline constexpr int kDisplaySpacing = 20;
inline constexpr int kDisplayPitch = 140;
inline constexpr int kUnlinkedPitch = 43; // unlinked sensors touch
inline constexpr int kUnlinkedSlot = 53; // the row is placed from the right using this per sensor
inline constexpr int kTopBand = 77; // left out of the vertical centring (title bar, labels)
inline constexpr int kRowShift = 5; // display row up, unlinked row down
inline constexpr int kLinkedRaise = 13; // a linked sensor above its display's centre
// Room kept on each side of the display row when the view has to grow.
inline constexpr int kRowMargin = 20;

// Parts of a sensor item, in the item's own coordinates.
inline constexpr QRectF kSensorStrip{0, 0, 43, 15};
inline constexpr QRectF kSensorPicture{0, 15, 43, 54};
inline constexpr QRectF kSensorBadge{25, 35, 15, 20};
// Parts of a display item.
inline constexpr QRectF kDisplayPicture{0, 0, 120, 120};
inline constexpr QRectF kDisplayNumberStrip{0, 0, 120, 20};

struct ItemFrames {
    double width = 0; // the width the frames were made for
    bool widened = false; // width is more than the view had
    QList<QRectF> displays; // in display-table order
    QList<QRectF> linkedSensors; // the frame of a sensor on displays[i]
    QList<QRectF> unlinkedSensors; // in sensor-table order of the unlinked ones
};

// The narrowest view that holds the whole row of displays with a margin on
// each side.
int requiredViewWidth(int displayCount);

// Frames of every item for a view of the given size with displayCount
// displays and unlinkedCount unlinked sensors. The view grows to
// requiredViewWidth when it is narrower; it never shrinks. The unlinked row
// never covers a display item: where it would, it moves to the band above
// the displays (or, in a view too low for that, the view grows).
ItemFrames layOutItems(double width, double height, int displayCount, int unlinkedCount);

// A rectangle in an item's own coordinates, in the view's coordinates.
QRectF inItem(const QRectF& itemFrame, const QRectF& local);

// A view rectangle (origin bottom left) in top-left coordinates of a view of
// the given height, and a point both ways (the mapping is its own inverse).
QRectF toTopLeft(const QRectF& rect, double viewHeight);
QPointF flipPoint(QPointF point, double viewHeight);

} // namespace layout
