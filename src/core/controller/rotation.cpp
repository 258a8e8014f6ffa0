// Orientation reports turn the linked display.
//
// The handler asks the backend for the turn under pAccCriticical and returns at
// once; the request leaves right away when no other turn is in flight. The backend
// answers later with rotationFinished, queued to the main thread, so its slot
// (displayRotationFinished) never runs inside the handler and may take the lock.
// A non-zero result there goes to myReserved_fun1, the second way, asked the same
// way; when that one fails too, or there is none, the status line names the display.
#include <algorithm>

#include "core/core_logging.h"
#include "core/mounting_offsets.h"
#include "core/orientation_table.h"
#include "core/process_values.h"
#include "core/sensor_id.h"
#include "core/controller/view_controller.h"
#include "platform/display_backend.h"
#include "settings/global_params.h"

namespace {
bool sensorsDisabled()
{
    const GlobalParams* params = process::globalParams();
    return params != nullptr && params->disableSensor();
}
} // namespace

void ViewController::ScreenOrientationMessageHandler(std::uint8_t code, std::int64_t uid, std::int32_t)
{
    const std::int32_t value = orientationValueForCode(code);
    const QString id = sensorIdString(uid);

    const std::lock_guard lock(pAccCriticical);
    const auto found = std::find_if(pSensorArray.cbegin(), pSensorArray.cend(),
                                    [&](const auto& s) { return s->sensorIDStr == id; });
    if (found == pSensorArray.cend()) {
        qCDebug(lcRotation, "Orientation code %u from unregistered sensor %s ignored", unsigned{code},
                qPrintable(id));
        return;
    }
    MySensorItem& sensor = **found;
    if (sensor.orientaitonValue == value && !sensor.refreshFlg)
        return;
    sensor.refreshFlg = 0;
    const bool reported = sensor.orientaitonValue != value;
    sensor.orientaitonValue = value;
    if (reported) {
        sensor.orientationSinceMs = settleClockMs();
        emit sensorReported(id, value >= 1 && value <= 4 ? angleForRotationIndex(value - 1) : -1);
    }

    if (const MyDisplayItem* display = sensor.linkedDisplay) {
        sensor.unlinkedReportLogged = false;
        if (sensorsDisabled()) {
            qCInfo(lcRotation,
                   "Sensor %s reports orientation %d; sensors are disabled, display %u "
                   "stays as it is",
                   qPrintable(id), value, display->deviceID);
        } else {
            turnOrWaitUntilStill(sensor);
        }
    } else if (!sensor.unlinkedReportLogged) {
        sensor.unlinkedReportLogged = true;
        qCInfo(lcRotation,
               "Sensor %s reports orientation %d; it is linked to no display (its further "
               "reports until it is linked are logged with --verbose)",
               qPrintable(id), value);
    } else {
        qCDebug(lcRotation, "Sensor %s reports orientation %d; it is linked to no display", qPrintable(id),
                value);
    }
    Redraw();
}

void ViewController::turnToLatestOrientation(const MySensorItem& sensor)
{
    if (sensor.linkedDisplay == nullptr)
        return;
    if (displayKept(sensor.linkedDisplay->deviceID, "the turn waits until it is free"))
        return;
    // A sensor mounted turned on its monitor reports that turn too.
    SetDisplaySettings_rotation(
        sensor.linkedDisplay->deviceID,
        mounting::rotationIndexWithOffset(sensor.orientaitonValue, mounting::offsetOf(sensor.sensorIDStr)));
}

void ViewController::applyLatestOrientations(const char* why)
{
    QList<std::uint32_t> linked;
    {
        const std::lock_guard lock(pAccCriticical);
        for (const auto& display : std::as_const(pDisplayArray))
            if (display->linkedSensor)
                linked.append(display->deviceID);
    }
    applyLatestOrientations(why, linked);
}

void ViewController::applyLatestOrientations(const char* why, const QList<std::uint32_t>& displays)
{
    if (displays.isEmpty())
        return;
    const bool disabled = sensorsDisabled();
    const std::lock_guard lock(pAccCriticical);
    for (const auto& display : std::as_const(pDisplayArray)) {
        const MySensorItem* sensor = display->linkedSensor;
        if (sensor == nullptr || sensor->orientaitonValue <= 0 || !displays.contains(display->deviceID))
            continue;
        if (disabled) {
            qCInfo(lcRotation, "Display %u: %s; sensors are disabled, it stays as it is", display->deviceID,
                   why);
            continue;
        }
        if (displayKept(display->deviceID, why))
            continue;
        // The backend sends nothing for a display that stands so already.
        qCInfo(lcRotation, "Display %u: %s; it is brought to sensor %s's latest orientation (%d)",
               display->deviceID, why, qPrintable(sensor->sensorIDStr), sensor->orientaitonValue);
        turnToLatestOrientation(*sensor);
    }
}

void ViewController::SetDisplaySettings_rotation(std::uint32_t displayId, std::int32_t rotationIndex)
{
    const std::int32_t angle = angleForRotationIndex(rotationIndex);
    if (DisplayBackend* backend = m_platform.display) {
        const QList<DisplayInfo> screens = backend->screens();
        for (const DisplayInfo& screen : screens) {
            if (screen.number == displayId) {
                myReserved_fun(displayId, angle);
                return;
            }
        }
    }
    qCInfo(lcRotation, "Display %u is not attached; no rotation to %d degrees", displayId, angle);
}

// The request goes out at once when nothing else is in flight (the backend stamps
// the latency trace where it leaves); its outcome comes back later through
// displayRotationFinished, on the main thread with no lock held.
void ViewController::myReserved_fun(std::uint32_t displayId, std::int64_t angle)
{
    if (sensorsDisabled() || !displayIDSupportsRotation(displayId))
        return;
    DisplayBackend* backend = m_platform.display;
    if (backend == nullptr) {
        qCInfo(lcRotation,
               "Rotation of display %u to %lld degrees (options 0x%08x) via no backend: result -1", displayId,
               static_cast<long long>(angle), rotationRequestOptions(angle));
        // As a backend's failure does: later, from the event loop, with no lock held.
        QMetaObject::invokeMethod(
            this, [this, displayId, angle] { myReserved_fun1(displayId, angle); }, Qt::QueuedConnection);
        return;
    }
    qCDebug(lcRotation, "Rotation of display %u to %lld degrees requested via %s", displayId,
            static_cast<long long>(angle), qPrintable(backend->name()));
    backend->requestRotation(displayId, static_cast<int>(angle));
}

void ViewController::displayRotationFinished(std::uint32_t displayId, int angle, int result)
{
    const DisplayBackend* backend = m_platform.display;
    qCInfo(lcRotation, "Rotation of display %u to %d degrees (options 0x%08x) via %s: result %d", displayId,
           angle, rotationRequestOptions(angle), backend ? qPrintable(backend->name()) : "no backend",
           result);
    if (result == 0) {
        noteDisplayTurned(displayId);
        emit displayTurned(displayId, angle, result);
        return;
    }
    myReserved_fun1(displayId, angle);
}

void ViewController::myReserved_fun1(std::uint32_t displayId, std::int64_t angle)
{
    DisplayBackend* fallback = m_platform.fallbackDisplay;
    // Like the entry point it stands for, the second way is named only when it is asked for.
    const QString way = stringByReversed(QStringLiteral("yaw dnoces"));
    if (fallback == nullptr) {
        qCInfo(lcRotation, "No %s to turn display %u to %lld degrees", qPrintable(way), displayId,
               static_cast<long long>(angle));
        noteDisplayNotTurned(displayId, static_cast<int>(angle));
        emit displayTurned(displayId, static_cast<int>(angle), -1);
        return;
    }
    qCDebug(lcRotation, "Display %u to %lld degrees: asking the %s, %s", displayId,
            static_cast<long long>(angle), qPrintable(way), qPrintable(fallback->name()));
    fallback->requestRotation(displayId, static_cast<int>(angle));
}

void ViewController::fallbackRotationFinished(std::uint32_t displayId, int angle, int result)
{
    const DisplayBackend* fallback = m_platform.fallbackDisplay;
    qCInfo(lcRotation, "Fallback rotation of display %u to %d degrees via %s: result %d", displayId, angle,
           fallback ? qPrintable(fallback->name()) : "no backend", result);
    if (result == 0)
        noteDisplayTurned(displayId);
    else
        noteDisplayNotTurned(displayId, angle);
    emit displayTurned(displayId, angle, result);
}

bool ViewController::displayIDSupportsRotation(std::uint32_t) const { return true; }

QString ViewController::stringByReversed(const QString& text)
{
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}
