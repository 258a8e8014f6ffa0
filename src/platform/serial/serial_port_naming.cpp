#include "platform/serial/serial_port_naming.h"

namespace serial_naming {

QString portName(const QString& kernelName, const QString& deviceSubsystem)
{
    if (deviceSubsystem == QLatin1String("usb-serial"))
        return QStringLiteral("usbserial-") + kernelName;
    return kernelName;
}

bool isListedPort(const QString& deviceSubsystem)
{
    return !deviceSubsystem.isEmpty() && deviceSubsystem != QLatin1String("platform");
}

} // namespace serial_naming
