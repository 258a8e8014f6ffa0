// Hit test and drop of a dragged sensor item.
#include "core/controller/view_controller.h"

#include <QLoggingCategory>
#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcViewDrop, "orvane.view.drop")

namespace {

bool strictlyContains(const QRectF& frame, double x, double y)
{
    return frame.x() < x && x < frame.x() + frame.width() && frame.y() < y && y < frame.y() + frame.height();
}

} // namespace

std::shared_ptr<MySensorItem> ViewController::GetDraggingView_sensor(QPointF point)
{
    const std::lock_guard lock(pAccCriticical);
    // Sensors are drawn in table order, the later over the earlier: the one
    // the user sees under the pointer is the last whose frame holds it.
    for (auto it = pSensorArray.crbegin(); it != pSensorArray.crend(); ++it)
        if (strictlyContains((*it)->frame(), point.x(), point.y()))
            return *it;
    return nullptr;
}

void ViewController::DropView_sensor(const std::shared_ptr<MySensorItem>& sensor)
{
    if (!sensor)
        return;
    std::optional<std::uint32_t> target;
    {
        const std::lock_guard lock(pAccCriticical);
        if (!pSensorArray.contains(sensor)) { // its link closed while it was dragged
            qCInfo(lcViewDrop, "Dropped sensor %s is no longer registered; nothing changes",
                   qPrintable(sensor->sensorIDStr));
        } else {
            const QRectF frame = sensor->frame();
            const double cx = std::trunc(frame.x() + frame.width() * 0.5);
            const double cy = std::trunc(frame.y() + frame.height() * 0.5);
            for (const auto& display : pDisplayArray) {
                if (strictlyContains(display->frame(), cx, cy)) {
                    target = display->deviceID;
                    break;
                }
            }
            if (!target)
                qCDebug(lcViewDrop, "Sensor %s dropped at (%g, %g), on no display; its link stays",
                        qPrintable(sensor->sensorIDStr), cx, cy);
        }
    }
    if (!target || linkSensor(sensor->sensorIDStr, *target) != SensorCommandResult::Done)
        Redraw();
}
