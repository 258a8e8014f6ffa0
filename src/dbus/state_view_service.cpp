#include "dbus/state_view_service.h"

#include <QDBusError>
#include <QDBusMetaType>
#include <QLoggingCategory>
#include <QTimer>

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
}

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
    qCInfo(lcStateView, "State view published at %s (%s)", objectPath, interfaceName);
    return true;
}

QList<QVariantMap> StateViewService::sensors() const
{
    m_readSinceChanged = true;
    return toVariantMaps(takeStateSnapshot(*m_controller, nullptr).sensors);
}

QList<QVariantMap> StateViewService::displays() const
{
    m_readSinceChanged = true;
    return toVariantMaps(takeStateSnapshot(*m_controller, m_backend).displays);
}

// A burst of changes (a registration redraws several times) gives one signal,
// and one signal stands for every change until the view is read again: with
// nobody reading, a sensor's reports put nothing on the bus.
void StateViewService::scheduleChanged()
{
    if (m_changedPending || !m_readSinceChanged)
        return;
    m_changedPending = true;
    m_readSinceChanged = false;
    QTimer::singleShot(0, this, [this] {
        m_changedPending = false;
        qCDebug(lcStateView, "State changed");
        emit Changed();
    });
}
