#include "dbus/state_view_service.h"

#include <QDBusError>
#include <QDBusMetaType>
#include <QLoggingCategory>
#include <QTimer>

#include "core/rotation_locks.h"
#include "core/state_snapshot.h"
#include "core/state_snapshot_maps.h"
#include "core/controller/view_controller.h"
#include "platform/display_backend.h"

Q_LOGGING_CATEGORY(lcStateView, "orvane.state")

StateViewService::StateViewService(ViewController* controller, DisplayBackend* backend, QObject* parent)
    : QObject(parent), m_controller(controller), m_backend(backend)
{
    registerTypes();
    // Every change of the tables ends in a redraw; the backend reports turned monitors.
    connect(controller, &ViewController::redrawRequested, this, &StateViewService::scheduleChanged);
    if (backend)
        connect(backend, &DisplayBackend::screensChanged, this, &StateViewService::scheduleChanged);
    connectEvents();
}

bool StateViewService::paused() const { return rotation_locks::isPaused(); }

void StateViewService::registerTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<QList<QVariantMap>>();
        return true;
    }();
    (void)done;
}

bool StateViewService::publish(QDBusConnection bus)
{
    if (!bus.registerObject(QLatin1String(objectPath), this,
                            QDBusConnection::ExportScriptableSignals |
                                QDBusConnection::ExportAllProperties)) {
        qCWarning(lcStateView, "Could not publish the state view at %s: %s", objectPath,
                  qUtf8Printable(bus.lastError().message()));
        return false;
    }
    m_bus = bus;
    qCInfo(lcStateView, "State view published at %s (%s)", objectPath, interfaceName);
    return true;
}

QList<QVariantMap> StateViewService::sensors() const
{
    return toVariantMaps(takeStateSnapshot(*m_controller, nullptr).sensors);
}

QList<QVariantMap> StateViewService::displays() const
{
    return toVariantMaps(takeStateSnapshot(*m_controller, m_backend).displays);
}

// A burst of requests (a registration redraws several times) gives one look at
// the state; only a state that differs from the last one announced is signalled,
// so that a sensor repeating its orientation puts nothing on the bus.
void StateViewService::scheduleChanged()
{
    if (m_changedPending)
        return;
    m_changedPending = true;
    QTimer::singleShot(0, this, &StateViewService::emitIfChanged);
}

void StateViewService::emitIfChanged()
{
    m_changedPending = false;
    StateSnapshot now = takeStateSnapshot(*m_controller, m_backend);
    if (m_announced == now)
        return;
    if (m_announced)
        announceSensorChanges(*m_announced, now);
    m_announced = std::move(now);
    qCDebug(lcStateView, "State changed: %lld sensor(s), %lld display(s)",
            static_cast<long long>(m_announced->sensors.size()),
            static_cast<long long>(m_announced->displays.size()));
    emit Changed();
}
