#include "app/control_command.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QTextStream>

#include "app/command_line.h"
#include "dbus/control_service.h"
#include "app/status_command.h"
#include "dbus/single_instance.h"
#include "platform/log_safe.h"

int runControlCommand(const CommandLine& cli)
{
    QTextStream err(stderr);
    QString why;
    const std::optional<QDBusConnection> bus = runningOrvaneBus(why);
    if (!bus) {
        err << why << Qt::endl;
        return 1;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(SingleInstance::serviceName), QLatin1String(ControlService::objectPath),
        QLatin1String(ControlService::interfaceName), cli.controlMethod);
    if (cli.controlMethod == QLatin1String("Link"))
        call << cli.controlSensor << uint(cli.controlNumber);
    else if (cli.controlMethod == QLatin1String("MapInput"))
        call << cli.controlInputDevice << uint(cli.controlNumber);
    else if (cli.controlMethod == QLatin1String("ClearInput"))
        call << cli.controlInputDevice;
    else if (cli.controlMethod == QLatin1String("Unlink"))
        call << cli.controlSensor;
    else if (cli.controlMethod == QLatin1String("SetMountingOffset"))
        call << cli.controlSensor << cli.controlNumber;
    else if (cli.controlMethod == QLatin1String("SetLocked"))
        call << uint(cli.controlNumber) << cli.controlLocked;
    else
        call << uint(cli.controlNumber);
    const QDBusMessage reply = bus->call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return 0;
    // One line, whoever answered.
    err << QCoreApplication::translate("ControlCommand", "Orvane refused: %1")
               .arg(replySafe(reply.errorMessage()))
        << Qt::endl;
    return 1;
}
