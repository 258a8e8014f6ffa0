#include "chrome/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "orvane.instance")

SingleInstance::SingleInstance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
}

bool SingleInstance::registerName()
{
    if (!m_bus.registerService(QLatin1String(serviceName)))
        return false;
    m_ownsName = true;
    if (!m_bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots))
        qCWarning(lcInstance, "Could not publish %s on the session bus; a second start will not find us",
                  objectPath);
    qCInfo(lcInstance, "Registered %s on the session bus", serviceName);
    return true;
}

SingleInstance::Role SingleInstance::claim()
{
    const QString name = QLatin1String(serviceName);
    if (!m_bus.isConnected()) {
        qCInfo(lcInstance, "No session bus (%s): running without the one-copy check",
               qUtf8Printable(m_bus.lastError().message()));
        return Role::First;
    }
    if (registerName())
        return Role::First;

    QDBusMessage call = QDBusMessage::createMethodCall(name, QLatin1String(objectPath),
                                                       QLatin1String(serviceName),
                                                       QStringLiteral("Activate"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ErrorMessage) {
        qCInfo(lcInstance, "Orvane already runs; asked it to come forward");
        return Role::Second;
    }
    // The other copy may have quit in between (a restart): then the name is ours.
    QDBusConnectionInterface* bus = m_bus.interface();
    if (bus && !bus->isServiceRegistered(name)) {
        if (registerName())
            return Role::First;
        qCWarning(lcInstance, "Could not register %s (%s); running without the one-copy check",
                  serviceName, qUtf8Printable(m_bus.lastError().message()));
        return Role::First;
    }
    qCWarning(lcInstance, "Orvane already runs but did not answer (%s: %s)",
              qUtf8Printable(reply.errorName()), qUtf8Printable(reply.errorMessage()));
    return Role::Unreachable;
}

void SingleInstance::Activate()
{
    qCInfo(lcInstance, "A second start asked Orvane to come forward");
    emit activateRequested();
}
