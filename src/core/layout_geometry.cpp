#include "core/layout_geometry.h"

#include <cmath>

namespace layout {

int requiredViewWidth(int displayCount)
{
    if (displayCount <= 0)
        return 0;
    const int row = kDisplayPitch * displayCount - kDisplaySpacing;
    return row + 2 * kRowMargin;
}

namespace {

// The display row's left edge and its width, for a view of width w.
double displayRowX(double w, int displayCount)
{
    return std::trunc(
        (w - (double(kDisplaySpacing) * displayCount - kDisplaySpacing) - kDisplayWidth * displayCount) *
        0.5);
}

double displayRowWidth(int displayCount) { return double(kDisplayPitch) * displayCount - kDisplaySpacing; }

} // namespace

ItemFrames layOutItems(double width, double height, int displayCount, int unlinkedCount)
{
    ItemFrames frames;
    frames.width = width;
    const int required = requiredViewWidth(displayCount);
    if (required > width) {
        frames.width = required;
        frames.widened = true;
    }

    const double displayY = std::trunc((height - kTopBand - kDisplayHeight) * 0.5 + kRowShift);
    double unlinkedY =
        std::trunc((height - kTopBand - kSensorPicture.height() - kSensorStrip.height()) * 0.5 - kRowShift);
    if (unlinkedCount > 0 && displayCount > 0) {
        // The unlinked row stands beside the displays, at their height, ending at
        // the right edge. Where it would reach into the display row it would look
        // linked and a click on it would link it, so it takes the free band above
        // the displays instead, or, where that is too low, more width.
        const double rowEnd = displayRowX(frames.width, displayCount) + displayRowWidth(displayCount);
        const double x0 = std::trunc(frames.width - double(kUnlinkedSlot) * unlinkedCount);
        if (x0 < rowEnd) {
            const double bandBottom = displayY + kDisplayHeight;
            const double bandTop = height - kTopBand;
            if (bandTop - bandBottom >= kSensorHeight) {
                unlinkedY = std::trunc(bandBottom + (bandTop - bandBottom - kSensorHeight) * 0.5);
            } else {
                // x0 >= rowEnd + spacing: w - 53 n >= (w + row) / 2 + 20.
                const double needed = displayRowWidth(displayCount) +
                                      2.0 * (double(kUnlinkedSlot) * unlinkedCount + kDisplaySpacing);
                if (needed > frames.width) {
                    frames.width = std::ceil(needed);
                    frames.widened = frames.width > width;
                }
            }
        }
    }
    const double w = frames.width;

    if (unlinkedCount > 0) {
        const double x0 = std::trunc(w - double(kUnlinkedSlot) * unlinkedCount);
        for (int i = 0; i < unlinkedCount; ++i)
            frames.unlinkedSensors.append(
                QRectF(x0 + kUnlinkedPitch * i, unlinkedY, kSensorWidth, kSensorHeight));
    }

    if (displayCount > 0) {
        const double x0 = displayRowX(w, displayCount);
        const double sensorDx = (kDisplayWidth - kSensorWidth) * 0.5;
        const double sensorDy =
            (kDisplayHeight - kSensorPicture.height() - kSensorStrip.height()) * 0.5 + kLinkedRaise;
        for (int i = 0; i < displayCount; ++i) {
            const double x = x0 + double(kDisplayPitch) * i;
            frames.displays.append(QRectF(x, displayY, kDisplayWidth, kDisplayHeight));
            frames.linkedSensors.append(
                QRectF(x + sensorDx, displayY + sensorDy, kSensorWidth, kSensorHeight));
        }
    }
    return frames;
}

QRectF inItem(const QRectF& itemFrame, const QRectF& local)
{
    // x() and y() are the item's origin, its bottom-left corner here.
    return local.translated(itemFrame.x(), itemFrame.y());
}

QRectF toTopLeft(const QRectF& rect, double viewHeight)
{
    return QRectF(rect.x(), viewHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF flipPoint(QPointF point, double viewHeight) { return QPointF(point.x(), viewHeight - point.y()); }

} // namespace layout
