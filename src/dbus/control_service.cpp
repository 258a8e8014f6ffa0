#include "dbus/control_service.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <unistd.h>

#include "core/controller/view_controller.h"
#include "core/sensor_commands.h"
#include "platform/log_safe.h"

Q_LOGGING_CATEGORY(lcControl, "orvane.control")

ControlService::ControlService(ViewController* controller, IdentifyDisplay identify, QObject* parent)
    : QObject(parent), m_controller(controller), m_identify(std::move(identify))
{}

bool ControlService::publish(QDBusConnection bus)
{
    if (!bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcControl, "Could not publish the control interface at %s: %s", objectPath,
                  qUtf8Printable(bus.lastError().message()));
        return false;
    }
    qCInfo(lcControl, "Control interface published at %s (%s)", objectPath, interfaceName);
    return true;
}

bool ControlService::callerAllowed()
{
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    QDBusConnectionInterface* names = connection().interface();
    const QDBusReply<uint> uid = names ? names->serviceUid(sender) : QDBusReply<uint>();
    if (uid.isValid() && uid.value() == uint(::getuid()))
        return true;
    qCWarning(lcControl, "Control call %s from %s refused: %s", qPrintable(message().member()),
              qPrintable(logSafe(sender)),
              uid.isValid() ? qPrintable(QStringLiteral("it runs as user %1").arg(uid.value()))
                            : "the bus does not say who it is");
    sendErrorReply(QLatin1String(errorAccessDenied),
                   QStringLiteral("Only the user running Orvane may control it."));
    return false;
}

bool ControlService::resolveDisplay(uint shown, std::uint32_t& number)
{
    const auto found = displayNumberForShownNumber(*m_controller, int(std::min<uint>(shown, INT32_MAX)));
    if (!found) {
        sendErrorReply(QLatin1String(errorUnknownDisplay),
                       QStringLiteral("There is no display %1.").arg(shown));
        return false;
    }
    number = *found;
    return true;
}

void ControlService::Link(const QString& sensor, uint display)
{
    if (!callerAllowed())
        return;
    std::uint32_t number = 0;
    if (!resolveDisplay(display, number))
        return;
    switch (m_controller->linkSensor(sensor, number)) {
    case SensorCommandResult::Done:
        qCInfo(lcControl, "Sensor %s linked to display %u on request", qPrintable(logSafe(sensor)), display);
        return;
    case SensorCommandResult::UnknownDisplay:
        sendErrorReply(QLatin1String(errorUnknownDisplay),
                       QStringLiteral("There is no display %1.").arg(display));
        return;
    default:
        sendErrorReply(QLatin1String(errorUnknownSensor),
                       QStringLiteral("There is no sensor %1.").arg(replySafe(sensor)));
        return;
    }
}

void ControlService::SetMountingOffset(const QString& sensor, int degrees)
{
    if (!callerAllowed())
        return;
    switch (setSensorMountingOffset(*m_controller, sensor, degrees)) {
    case SensorCommandResult::Done: return;
    case SensorCommandResult::BadAngle:
        sendErrorReply(QLatin1String(errorBadAngle),
                       QStringLiteral("%1 is not 0, 90, 180 or 270 degrees.").arg(degrees));
        return;
    case SensorCommandResult::BadSensorId:
        sendErrorReply(
            QLatin1String(errorUnknownSensor),
            QStringLiteral("%1 is no sensor ID (8 to 16 hexadecimal digits).").arg(logSafe(sensor)));
        return;
    default:
        sendErrorReply(QLatin1String(errorUnknownSensor),
                       QStringLiteral("There is no sensor %1.").arg(replySafe(sensor)));
        return;
    }
}

void ControlService::Identify(uint display)
{
    if (!callerAllowed())
        return;
    if (display == 0)
        return identifyAll();
    std::uint32_t number = 0;
    if (!resolveDisplay(display, number))
        return;
    if (!m_identify || !m_identify(number))
        sendErrorReply(QLatin1String(errorNotShown),
                       QStringLiteral("Display %1 has no monitor Orvane can show a window on.").arg(display));
}

// display is 0 when the device is untied.
bool ControlService::answerInputMapping(InputMapResult result, const QString& device, uint display)
{
    switch (result) {
    case InputMapResult::Done: return true;
    case InputMapResult::UnknownDevice:
        sendErrorReply(QLatin1String(errorUnknownInputDevice),
                       (display == 0 ? QStringLiteral("Input device %1 is tied to no display.")
                                     : QStringLiteral("There is no input device %1."))
                           .arg(replySafe(device)));
        return false;
    case InputMapResult::UnknownDisplay:
        sendErrorReply(QLatin1String(errorUnknownDisplay),
                       QStringLiteral("There is no display %1.").arg(display));
        return false;
    case InputMapResult::NotTaken:
        sendErrorReply(QLatin1String(errorNotSupported),
                       QStringLiteral("This desktop does not take a mapping of input devices to a display."));
        return false;
    }
    return false;
}

void ControlService::MapInput(const QString& device, uint display)
{
    if (!callerAllowed())
        return;
    std::uint32_t number = 0;
    if (!resolveDisplay(display, number))
        return;
    if (answerInputMapping(m_controller->MapInputDevice(device, number), device, display))
        qCInfo(lcControl, "Input device \"%s\" mapped to display %u on request", qPrintable(logSafe(device)),
               display);
}

void ControlService::ClearInput(const QString& device)
{
    if (!callerAllowed())
        return;
    if (answerInputMapping(m_controller->ClearInputDevice(device), device, 0))
        qCInfo(lcControl, "Input device \"%s\" untied on request", qPrintable(logSafe(device)));
}

void ControlService::SetLocked(uint display, bool locked)
{
    if (!callerAllowed())
        return;
    if (display == 0) {
        if (locked)
            m_controller->setTurningPaused(true);
        else
            m_controller->releaseAllDisplays();
        qCInfo(lcControl, "Every display %s on request", locked ? "kept as it is" : "freed");
        return;
    }
    std::uint32_t number = 0;
    if (!resolveDisplay(display, number))
        return;
    m_controller->setDisplayKept(number, locked);
    qCInfo(lcControl, "Display %u %s on request", display, locked ? "kept as it is" : "freed");
}

void ControlService::identifyAll()
{
    QList<std::uint32_t> numbers;
    for (const DisplayItemState& item : m_controller->itemSnapshot().displays)
        numbers.append(item.deviceID);
    int shown = 0;
    for (const std::uint32_t number : std::as_const(numbers))
        shown += m_identify && m_identify(number) ? 1 : 0;
    if (shown == 0)
        sendErrorReply(QLatin1String(errorNotShown),
                       QStringLiteral("No display has a monitor Orvane can show a window on."));
}

void ControlService::Unlink(const QString& sensor)
{
    if (!callerAllowed())
        return;
    if (unlinkSensor(*m_controller, sensor) != SensorCommandResult::Done)
        sendErrorReply(QLatin1String(errorUnknownSensor),
                       QStringLiteral("There is no sensor %1.").arg(replySafe(sensor)));
}
