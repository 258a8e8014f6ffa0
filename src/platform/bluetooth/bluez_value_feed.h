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
// many, at most once a second; the owner is told of the gap before the value
// that follows it, so that it drops a frame begun before it.
//
// A subscription ends after the values BlueZ sent before its end: those still
// on their way to this thread and those waiting here go to the owner first.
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
    using Lost =
        std::function<void(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic)>;

    // deliver runs on this object's thread, once for each value, in order;
    // lost before the first value after values were dropped.
    BluezValueFeed(Deliver deliver, Lost lost);
    ~BluezValueFeed() override;

    static constexpr int kMaxWaitingValues = 128;

    // The subscriptions, kept from the central's thread: any thread. An end
    // takes effect on this object's thread, after the values sent before it;
    // then, if given, runs there once they have been delivered. A subscription
    // made again before its end took effect stays.
    void subscribe(const QString& devicePath, const BlePeripheralPtr& peripheral,
                   const BleCharacteristic& characteristic);
    void unsubscribe(const QString& characteristicPath);
    void unsubscribeDevice(const QString& devicePath, std::function<void()> then = {});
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
        bool droppedBeforeWaiting = false; // values were dropped just before the first waiting one
        qint64 dropped = 0; // dropped and not yet said in the log
        quint64 end = 0; // the end asked for it, not yet carried out; 0: none
    };
    struct Delivery {
        BlePeripheralPtr peripheral;
        BleCharacteristic characteristic;
        QList<QByteArray> values;
        bool afterDropped = false;
    };

    // Takes what waits of a subscription; under the lock.
    static Delivery takeWaiting(Subscription& subscription);
    void deliver(const QList<Delivery>& deliveries);
    void deliverWaitingValues();
    template <typename Matches> void endWhere(Matches matches, std::function<void()> then);
    void carryOutEnd(quint64 end);
    // One line a characteristic for what was dropped since the last one.
    static void sayDropped(Subscription& subscription);
    void sayAllDropped();

    const Deliver m_deliver;
    const Lost m_lost;
    std::mutex m_lock; // the subscriptions, with what waits
    QHash<QString, Subscription> m_subscriptions; // by characteristic path
    quint64 m_lastEnd = 0;
    bool m_valuesInFlight = false; // values delivered whose tick has not run; this thread's
    QTimer* m_dropReport = nullptr;
};
