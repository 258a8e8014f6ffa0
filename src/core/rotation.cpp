// Orientation reports turn the linked display.
#include <algorithm>

#include "core/core_logging.h"
#include "core/latency_trace.h"
#include "core/orientation_table.h"
#include "core/process_values.h"
#include "core/sensor_id.h"
#include "core/view_controller.h"
#include "platform/display_backend.h"
#include "settings/global_params.h"

namespace {
bool sensorsDisabled()
{
    const GlobalParams* params = process::globalParams();
    return params != nullptr && params->disableSensor();
}
} // namespace

void ViewController::ScreenOrientationMessageHandler(std::uint8_t code, std::int64_t uid,
                                                     std::int32_t)
{
    const std::int32_t value = orientationValueForCode(code);
    const QString id = sensorIdString(uid);

    const std::lock_guard lock(pAccCriticical);
    const auto found = std::find_if(pSensorArray.cbegin(), pSensorArray.cend(),
                                    [&](const auto& s) { return s->sensorIDStr == id; });
    if (found == pSensorArray.cend()) {
        qCDebug(lcRotation, "Orientation code %u from unregistered sensor %s ignored",
                unsigned{code}, qPrintable(id));
        return;
    }
    MySensorItem& sensor = **found;
    if (sensor.orientaitonValue == value && !sensor.refreshFlg)
        return;
    sensor.refreshFlg = 0;
    sensor.orientaitonValue = value;

    if (const MyDisplayItem* display = sensor.linkedDisplay) {
        if (sensorsDisabled()) {
            qCInfo(lcRotation, "Sensor %s reports orientation %d; sensors are disabled, display %u "
                               "stays as it is",
                   qPrintable(id), value, display->deviceID);
        } else {
            SetDisplaySettings_rotation(display->deviceID, value - 1);
        }
    } else {
        qCInfo(lcRotation, "Sensor %s reports orientation %d; it is linked to no display",
               qPrintable(id), value);
    }
    Redraw();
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

void ViewController::myReserved_fun(std::uint32_t displayId, std::int64_t angle)
{
    if (sensorsDisabled() || !displayIDSupportsRotation(displayId))
        return;
    const std::uint32_t options = rotationRequestOptions(angle);
    DisplayBackend* backend = m_platform.display;
    qCDebug(lcLatency, "rotation request for display %u to %lld degrees sent at %lld us",
            displayId, static_cast<long long>(angle), latency::nowMicros());
    const int result = backend ? backend->rotate(displayId, static_cast<int>(angle)) : -1;
    qCDebug(lcLatency, "rotation request for display %u returned %d at %lld us", displayId, result,
            latency::nowMicros());
    qCInfo(lcRotation, "Rotation of display %u to %lld degrees (options 0x%08x) via %s: result %d",
           displayId, static_cast<long long>(angle), options,
           backend ? qPrintable(backend->name()) : "no backend", result);
    if (result != 0)
        myReserved_fun1(displayId, angle);
}

void ViewController::myReserved_fun1(std::uint32_t displayId, std::int64_t angle)
{
    DisplayBackend* fallback = m_platform.fallbackDisplay;
    if (fallback == nullptr) {
        qCInfo(lcRotation, "No second way to turn display %u to %lld degrees", displayId,
               static_cast<long long>(angle));
        return;
    }
    const int result = fallback->rotate(displayId, static_cast<int>(angle));
    qCInfo(lcRotation, "Fallback rotation of display %u to %lld degrees via %s: result %d",
           displayId, static_cast<long long>(angle), qPrintable(fallback->name()), result);
}

bool ViewController::displayIDSupportsRotation(std::uint32_t) const { return true; }

QString ViewController::stringByReversed(const QString& text)
{
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}
