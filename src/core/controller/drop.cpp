// Hit test and drop of a dragged sensor item.
#include "core/controller/view_controller.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcViewDrop, "orvane.view.drop")

namespace {

bool strictlyContains(const QRectF& frame, double x, double y)
{
    return frame.x() < x && x < frame.x() + frame.width() && frame.y() < y && y < frame.y() + frame.height();
}

QString displayIdString(const MyDisplayItem& display)
{
    return QString::number(static_cast<std::int32_t>(display.deviceID));
}

// The drop itself; the caller holds pAccCriticical.
void dropOnDisplays(ViewController& controller, MySensorItem& sensor)
{
    const QRectF frame = sensor.frame();
    const double cx = std::trunc(frame.x() + frame.width() * 0.5);
    const double cy = std::trunc(frame.y() + frame.height() * 0.5);
    MyDisplayItem* old = sensor.linkedDisplay;

    MyDisplayItem* target = nullptr;
    for (const auto& display : controller.pDisplayArray) {
        if (strictlyContains(display->frame(), cx, cy)) {
            target = display.get();
            break;
        }
    }
    if (!target) {
        qCDebug(lcViewDrop, "Sensor %s dropped at (%g, %g), on no display; its link stays",
                qPrintable(sensor.sensorIDStr), cx, cy);
        return;
    }

    // The links set below in memory are the drop as the user made it; the
    // re-derivation at the end replaces them with what the stored links give
    // (the same, unless an earlier sensor's stored link claims a display), so
    // only the refresh flags and the stored links outlast this function.
    MySensorItem* prev = target->linkedSensor;
    sensor.refreshFlg = 1;
    target->linkedSensor = &sensor;
    sensor.linkedDisplay = target;
    if (prev && prev != &sensor) {
        // The displaced sensor takes the dropped one's former display, or
        // none: the re-derivation then treats it as never linked.
        prev->refreshFlg = 1;
        prev->linkedDisplay = old;
        if (old) {
            old->linkedSensor = prev;
            controller.SetSensorMappedDisplayIDString(prev->sensorIDStr, displayIdString(*old));
        } else {
            controller.SetSensorMappedDisplayIDString(prev->sensorIDStr, QString());
        }
        qCInfo(lcViewDrop, "Sensor %s displaced from display %d by sensor %s", qPrintable(prev->sensorIDStr),
               target->showIndex + 1, qPrintable(sensor.sensorIDStr));
    }
    const QString displayId = displayIdString(*target);
    controller.SetSensorMappedDisplayIDString(sensor.sensorIDStr, displayId);
    qCInfo(lcViewDrop, "Sensor %s linked to display %d (ID %s) by a drop", qPrintable(sensor.sensorIDStr),
           target->showIndex + 1, qPrintable(displayId));
    controller.RefreshDisplayAndSensorMaps();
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
    {
        const std::lock_guard lock(pAccCriticical);
        if (pSensorArray.contains(sensor))
            dropOnDisplays(*this, *sensor);
        else // its link closed while it was dragged
            qCInfo(lcViewDrop, "Dropped sensor %s is no longer registered; nothing changes",
                   qPrintable(sensor->sensorIDStr));
    }
    Redraw();
}
