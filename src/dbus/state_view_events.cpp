// The state view's Event signal: what happened, as it happens, for scripts.
// Reports, turns, locks and the status line come from the controller's own
// signals; sensors registered or removed from the change of the snapshot.
#include <QDBusMessage>
#include <QLoggingCategory>

#include "core/state_event_text.h"
#include "dbus/state_view_service.h"
#include "platform/display_backend.h"

Q_DECLARE_LOGGING_CATEGORY(lcStateView)

void StateViewService::sendEvent(const QString& kind, const QVariantMap& details)
{
    // A message of its own, made on this thread: an emitted signal is marshalled on the bus's
    // thread, which would read the details after this thread let them go.
    if (!m_bus)
        return;
    QDBusMessage event = QDBusMessage::createSignal(QLatin1String(objectPath), QLatin1String(interfaceName),
                                                    QStringLiteral("Event"));
    event << kind << details;
    m_bus->send(event);
}

void StateViewService::connectEvents()
{
    // Reports come from any link's thread; the signal is sent from the main thread.
    connect(m_controller, &ViewController::sensorReported, this, [this](const QString& sensor, int angle) {
        sendEvent(QLatin1String(state_event::report),
                  {{QStringLiteral("sensor"), sensor}, {QStringLiteral("angle"), angle}});
    });
    connect(m_controller, &ViewController::displayTurned, this, &StateViewService::announceTurn);
    connect(m_controller, &ViewController::rotationLockChanged, this, &StateViewService::announceLock);
    connect(m_controller, &ViewController::statusLabelsChanged, this, &StateViewService::announceStatus);
}

void StateViewService::announceSensorChanges(const StateSnapshot& before, const StateSnapshot& after)
{
    const auto has = [](const StateSnapshot& state, const QString& id) {
        return std::any_of(state.sensors.cbegin(), state.sensors.cend(),
                           [&](const SensorState& s) { return s.id == id; });
    };
    for (const SensorState& sensor : before.sensors)
        if (!has(after, sensor.id))
            sendEvent(QLatin1String(state_event::sensorRemoved), {{QStringLiteral("sensor"), sensor.id}});
    for (const SensorState& sensor : after.sensors)
        if (!has(before, sensor.id))
            sendEvent(
                QLatin1String(state_event::sensorRegistered),
                {{QStringLiteral("sensor"), sensor.id}, {QStringLiteral("connection"), sensor.connection}});
}

void StateViewService::announceStatus(const StatusLabels& labels)
{
    QString text = labels.errorVisible ? labels.errorText : QString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text == m_statusText)
        return;
    m_statusText = text;
    sendEvent(QLatin1String(state_event::status), {{QStringLiteral("text"), text}});
}

void StateViewService::announceTurn(std::uint32_t displayId, int angle, int result)
{
    QString connector;
    if (m_backend) {
        const QList<DisplayInfo> screens = m_backend->screens();
        for (const DisplayInfo& screen : screens)
            if (screen.number == displayId)
                connector = screen.connector;
    }
    sendEvent(QLatin1String(state_event::turned), {{QStringLiteral("display"), shownNumberOf(displayId)},
                                                   {QStringLiteral("number"), displayId},
                                                   {QStringLiteral("connector"), connector},
                                                   {QStringLiteral("angle"), angle},
                                                   {QStringLiteral("result"), result}});
}

void StateViewService::announceLock(std::uint32_t displayId, bool locked)
{
    sendEvent(QLatin1String(state_event::lock),
              {{QStringLiteral("display"), displayId == 0 ? 0 : shownNumberOf(displayId)},
               {QStringLiteral("number"), displayId},
               {QStringLiteral("locked"), locked}});
}

int StateViewService::shownNumberOf(std::uint32_t displayId) const
{
    const ItemSnapshot items = m_controller->itemSnapshot();
    const DisplayItemState* display = items.display(displayId);
    return display ? display->showIndex + 1 : 0;
}
