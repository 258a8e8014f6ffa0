// The live state view: a read-only D-Bus interface beside the one-copy name
// (com.kelvora.Orvane), listing the sensors and displays Orvane sees, with a
// signal when they change. `orvane --status` reads it.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QVariantMap>

class DisplayBackend;
class ViewController;

class StateViewService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kelvora.Orvane.State")
    Q_PROPERTY(QList<QVariantMap> Sensors READ sensors)
    Q_PROPERTY(QList<QVariantMap> Displays READ displays)
public:
    static constexpr const char* interfaceName = "com.kelvora.Orvane.State";
    static constexpr const char* objectPath = "/com/kelvora/Orvane/State";

    // backend may be null (then displays carry no connector, size or angle).
    StateViewService(ViewController* controller, DisplayBackend* backend, QObject* parent = nullptr);

    // Exports the interface on bus; false (logged) when the bus refuses.
    bool publish(QDBusConnection bus);

    QList<QVariantMap> sensors() const;
    QList<QVariantMap> displays() const;

    // Registers the D-Bus type of the two lists (aa{sv}); idempotent.
    static void registerTypes();

signals:
    // Sensors or displays have changed since the properties were last read (or
    // since the start); it comes again only once they have been read.
    Q_SCRIPTABLE void Changed();

private:
    void scheduleChanged();

    ViewController* m_controller;
    DisplayBackend* m_backend;
    bool m_changedPending = false;
    // Read from the bus: property reads come in on this object's thread.
    mutable bool m_readSinceChanged = true;
};
