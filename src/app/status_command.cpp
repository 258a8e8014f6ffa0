#include "app/status_command.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTextStream>

#include "dbus/single_instance.h"
#include "dbus/state_view_service.h"
#include "core/state_snapshot.h"
#include "core/state_snapshot_text.h"
#include "core/state_snapshot_maps.h"

namespace {

QList<QVariantMap> listOf(const QVariant& value)
{
    QList<QVariantMap> list;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> list;
    return list;
}

int notRunning(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

} // namespace

std::optional<QDBusConnection> runningOrvaneBus(QString& why)
{
    // Before the bus is first touched: Qt's table of registered types is then
    // made before the D-Bus thread and outlives it at exit. Made after it, the
    // table goes first, and a message that thread handles while the command ends
    // prints "Trying to construct an instance of an invalid type".
    StateViewService::registerTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        why = QCoreApplication::translate("StatusCommand",
                                          "Orvane is not running (there is no session bus: %1).")
                  .arg(bus.lastError().message());
        return std::nullopt;
    }
    const QString service = QLatin1String(SingleInstance::serviceName);
    if (QDBusConnectionInterface* names = bus.interface(); names && !names->isServiceRegistered(service)) {
        why = QCoreApplication::translate("StatusCommand", "Orvane is not running.");
        return std::nullopt;
    }
    return bus;
}

int printRunningState(bool json)
{
    StateViewService::registerTypes();
    QString why;
    const std::optional<QDBusConnection> running = runningOrvaneBus(why);
    if (!running)
        return notRunning(why);
    QDBusConnection bus = *running;
    const QString service = QLatin1String(SingleInstance::serviceName);
    QDBusMessage call = QDBusMessage::createMethodCall(service, QLatin1String(StateViewService::objectPath),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << QLatin1String(StateViewService::interfaceName);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return notRunning(QCoreApplication::translate("StatusCommand", "Orvane runs but did not answer: %1")
                              .arg(reply.errorMessage()));
    }
    QVariantMap properties;
    reply.arguments().constFirst().value<QDBusArgument>() >> properties;

    StateSnapshot state;
    state.sensors = sensorsFromVariantMaps(listOf(properties.value(QStringLiteral("Sensors"))));
    state.displays = displaysFromVariantMaps(listOf(properties.value(QStringLiteral("Displays"))));
    state.paused = properties.value(QStringLiteral("Paused")).toBool();
    QTextStream out(stdout);
    out << (json ? formatStateJson(state) : formatStateTable(state));
    out.flush();
    return 0;
}
