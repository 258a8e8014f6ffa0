// The live state view: a read-only D-Bus interface beside the one-copy name
// (com.kelvora.Orvane), listing the sensors and displays Orvane sees, with a
// signal when they change. `orvane --status` reads it.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <optional>

#include "core/state_snapshot.h"
#include "core/controller/view_controller.h"

class DisplayBackend;

class StateViewService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kelvora.Orvane.State")
    Q_PROPERTY(QList<QVariantMap> Sensors READ sensors)
    Q_PROPERTY(QList<QVariantMap> Displays READ displays)
    Q_PROPERTY(bool Paused READ paused)
public:
    static constexpr const char* interfaceName = "com.kelvora.Orvane.State";
    static constexpr const char* objectPath = "/com/kelvora/Orvane/State";

    // backend may be null (then displays carry no connector, size or angle).
    StateViewService(ViewController* controller, DisplayBackend* backend, QObject* parent = nullptr);

    // Exports the interface on bus; false (logged) when the bus refuses.
    bool publish(QDBusConnection bus);

    QList<QVariantMap> sensors() const;
    QList<QVariantMap> displays() const;
    bool paused() const;

    // Registers the D-Bus type of the two lists (aa{sv}); idempotent.
    static void registerTypes();

signals:
    // Sensors or displays have changed, whether anyone read them or not.
    Q_SCRIPTABLE void Changed();
    // What happened, one signal each (core/state_event_text.h names the kinds and
    // their details): a sensor registered or removed, a report, a turn, the status
    // line, a lock. `orvane --watch` prints them. Declared for the interface's
    // description; sent by sendEvent.
    Q_SCRIPTABLE void Event(const QString& kind, const QVariantMap& details);

private:
    // state_view_events.cpp
    void connectEvents();
    void sendEvent(const QString& kind, const QVariantMap& details);
    void announceSensorChanges(const StateSnapshot& before, const StateSnapshot& after);
    void announceStatus(const StatusLabels& labels);
    void announceTurn(std::uint32_t displayId, int angle, int result);
    void announceLock(std::uint32_t displayId, bool locked);
    int shownNumberOf(std::uint32_t displayId) const;

    void scheduleChanged();
    void emitIfChanged();

    ViewController* m_controller;
    DisplayBackend* m_backend;
    bool m_changedPending = false;
    // What the last Changed stood for; none before the first.
    std::optional<StateSnapshot> m_announced;
    QString m_statusText; // the status line as last announced; empty: hidden
    std::optional<QDBusConnection> m_bus; // where the events go, once published
};
