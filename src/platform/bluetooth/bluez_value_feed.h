// The values BlueZ notifies for the characteristics the owner switched
// notifications on for. They are read on the thread that made the central
// (Orvane's main thread, where a serial link's bytes are read too), not on
// the central's own: a report reaches the thread that turns the display with
// no hand-over between threads on the way.
//
// BlueZ broadcasts every client's values to all, so a value of any other
// characteristic is not the owner's. While values already delivered still
// wait on this thread, newer ones wait here, at most kMaxWaitingValues a
// characteristic: beyond that the oldest are dropped and the log says how
// many, at most once a second.
#pragma once

#include <QByteArray>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <mutex>

#include "platform/ble_central.h"

class QTimer;

class BluezValueFeed final : public QObject {
    Q_OBJECT
public:
    using Deliver = std::function<void(const BlePeripheralPtr& peripheral,
                                       const BleCharacteristic& characteristic, const QByteArray& value)>;

    // deliver runs on this object's thread, once for each value, in order.
    explicit BluezValueFeed(Deliver deliver);
    ~BluezValueFeed() override;

    static constexpr int kMaxWaitingValues = 128;

    // The subscriptions, kept from the central's thread: any thread. Values
    // still waiting for a subscription that ends are dropped with it.
    void subscribe(const QString& devicePath, const BlePeripheralPtr& peripheral,
                   const BleCharacteristic& characteristic);
    void unsubscribe(const QString& characteristicPath);
    void unsubscribeDevice(const QString& devicePath);
    void unsubscribeAll();

public slots:
    // BlueZ's PropertiesChanged of GattCharacteristic1 objects.
    void onPropertiesChanged(const QDBusMessage& message);

private:
    struct Subscription {
        QString devicePath;
        BlePeripheralPtr peripheral;
        BleCharacteristic characteristic;
        QList<QByteArray> waiting; // read while delivered values still wait
        qint64 dropped = 0; // dropped and not yet said in the log
    };

    void deliverWaitingValues();
    // One line a characteristic for what was dropped since the last one.
    static void sayDropped(Subscription& subscription);
    void sayAllDropped();

    const Deliver m_deliver;
    std::mutex m_lock; // the subscriptions, with what waits
    QHash<QString, Subscription> m_subscriptions; // by characteristic path
    bool m_valuesInFlight = false; // values delivered whose tick has not run; this thread's
    QTimer* m_dropReport = nullptr;
};
