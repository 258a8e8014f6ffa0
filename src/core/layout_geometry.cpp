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

ItemFrames layOutItems(double width, double height, int displayCount, int unlinkedCount)
{
    ItemFrames frames;
    frames.width = width;
    const int required = requiredViewWidth(displayCount);
    if (required > width) {
        frames.width = required;
        frames.widened = true;
    }
    const double w = frames.width;

    if (unlinkedCount > 0) {
        const double x0 = std::trunc(w - double(kUnlinkedSlot) * unlinkedCount);
        const double y = std::trunc((height - kTopBand - kSensorPicture.height() - kSensorStrip.height()) * 0.5
                                    - kRowShift);
        for (int i = 0; i < unlinkedCount; ++i)
            frames.unlinkedSensors.append(QRectF(x0 + kUnlinkedPitch * i, y, kSensorWidth, kSensorHeight));
    }

    if (displayCount > 0) {
        const double x0 = std::trunc(
            (w - (double(kDisplaySpacing) * displayCount - kDisplaySpacing) - kDisplayWidth * displayCount) * 0.5);
        const double y = std::trunc((height - kTopBand - kDisplayHeight) * 0.5 + kRowShift);
        const double sensorDx = (kDisplayWidth - kSensorWidth) * 0.5;
        const double sensorDy =
            (kDisplayHeight - kSensorPicture.height() - kSensorStrip.height()) * 0.5 + kLinkedRaise;
        for (int i = 0; i < displayCount; ++i) {
            const double x = x0 + double(kDisplayPitch) * i;
            frames.displays.append(QRectF(x, y, kDisplayWidth, kDisplayHeight));
            frames.linkedSensors.append(QRectF(x + sensorDx, y + sensorDy, kSensorWidth, kSensorHeight));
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

QPointF flipPoint(QPointF point, double viewHeight)
{
    return QPointF(point.x(), viewHeight - point.y());
}

} // namespace layout
