#include "bluez_value_feed.h"

#include <QTimer>
#include <optional>
#include <utility>

#include "bluez_properties.h"
#include "platform/latency_trace.h"
#include "platform/log_safe.h"

namespace {

// Copies that share no block with the caller's: the subscription is made on
// the central's thread and read on this one, and Qt's reference counts are
// not seen by ThreadSanitizer.
QString ownCopy(const QString& text) { return QString(text.constData(), text.size()); }

BleCharacteristic ownCopy(const BleCharacteristic& characteristic)
{
    return {ownCopy(characteristic.uuid), ownCopy(characteristic.handle), characteristic.properties};
}

} // namespace

BluezValueFeed::BluezValueFeed(Deliver deliver)
    : m_deliver(std::move(deliver)), m_dropReport(new QTimer(this))
{
    m_dropReport->setSingleShot(true);
    m_dropReport->setInterval(1000);
    connect(m_dropReport, &QTimer::timeout, this, &BluezValueFeed::sayAllDropped);
}

BluezValueFeed::~BluezValueFeed() = default;

void BluezValueFeed::subscribe(const QString& devicePath, const BlePeripheralPtr& peripheral,
                               const BleCharacteristic& characteristic)
{
    const std::lock_guard lock(m_lock);
    if (!m_subscriptions.contains(characteristic.handle))
        m_subscriptions.insert(ownCopy(characteristic.handle),
                               Subscription{ownCopy(devicePath), peripheral, ownCopy(characteristic), {}, 0});
}

void BluezValueFeed::unsubscribe(const QString& characteristicPath)
{
    const std::lock_guard lock(m_lock);
    const auto found = m_subscriptions.find(characteristicPath);
    if (found == m_subscriptions.end())
        return;
    if (found->dropped > 0)
        sayDropped(*found);
    m_subscriptions.erase(found);
}

void BluezValueFeed::unsubscribeDevice(const QString& devicePath)
{
    const std::lock_guard lock(m_lock);
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
        if (it->devicePath != devicePath) {
            ++it;
            continue;
        }
        if (it->dropped > 0)
            sayDropped(*it);
        it = m_subscriptions.erase(it);
    }
}

void BluezValueFeed::unsubscribeAll()
{
    const std::lock_guard lock(m_lock);
    for (Subscription& subscription : m_subscriptions)
        if (subscription.dropped > 0)
            sayDropped(subscription);
    m_subscriptions.clear();
}

void BluezValueFeed::onPropertiesChanged(const QDBusMessage& message)
{
    const std::optional<BluezPropertiesChanged> read = readBluezPropertiesChanged(message);
    if (!read || read->interface != QLatin1String(kBluezGattCharacteristic))
        return;
    const auto value = read->changed.constFind(QStringLiteral("Value"));
    if (value == read->changed.cend())
        return;
    const QByteArray bytes = value->toByteArray();
    BlePeripheralPtr peripheral;
    BleCharacteristic characteristic;
    {
        const std::lock_guard lock(m_lock);
        // Another client's read or notification session, or a characteristic
        // that is not the owner's: not a notification for it.
        const auto subscription = m_subscriptions.find(read->path);
        if (subscription == m_subscriptions.end())
            return;
        if (m_valuesInFlight) {
            QList<QByteArray>& waiting = subscription->waiting;
            if (waiting.size() >= kMaxWaitingValues) {
                waiting.removeFirst();
                ++subscription->dropped;
                if (!m_dropReport->isActive())
                    m_dropReport->start();
            }
            waiting.append(bytes);
            return;
        }
        // Nothing waits: delivered at once, and the tick behind it on this
        // thread's queue tells when the owner has had it.
        m_valuesInFlight = true;
        peripheral = subscription->peripheral;
        characteristic = ownCopy(subscription->characteristic);
    }
    latency::noteChunkReceived(bytes.size(), "BLE characteristic", read->path);
    m_deliver(peripheral, characteristic, bytes);
    QMetaObject::invokeMethod(this, &BluezValueFeed::deliverWaitingValues, Qt::QueuedConnection);
}

// Runs behind the values delivered last: those that came meanwhile go now,
// in order, and another tick follows them; when none came, nothing is in
// flight any more.
void BluezValueFeed::deliverWaitingValues()
{
    struct Delivery {
        BlePeripheralPtr peripheral;
        BleCharacteristic characteristic;
        QList<QByteArray> values;
    };
    QList<Delivery> deliveries;
    {
        const std::lock_guard lock(m_lock);
        for (Subscription& subscription : m_subscriptions)
            if (!subscription.waiting.isEmpty())
                deliveries.append({subscription.peripheral, ownCopy(subscription.characteristic),
                                   std::exchange(subscription.waiting, {})});
    }
    m_valuesInFlight = !deliveries.isEmpty();
    for (const Delivery& delivery : std::as_const(deliveries))
        for (const QByteArray& value : delivery.values)
            m_deliver(delivery.peripheral, delivery.characteristic, value);
    if (m_valuesInFlight)
        QMetaObject::invokeMethod(this, &BluezValueFeed::deliverWaitingValues, Qt::QueuedConnection);
}

void BluezValueFeed::sayAllDropped()
{
    const std::lock_guard lock(m_lock);
    for (Subscription& subscription : m_subscriptions)
        if (subscription.dropped > 0)
            sayDropped(subscription);
}

void BluezValueFeed::sayDropped(Subscription& subscription)
{
    qCWarning(lcBluez,
              "BlueZ: %lld notifications of %s (%s) dropped: more than %d were waiting to be "
              "handled",
              static_cast<long long>(subscription.dropped),
              qPrintable(logSafe(subscription.peripheral->identifier())),
              qPrintable(logSafe(subscription.characteristic.handle)), kMaxWaitingValues);
    subscription.dropped = 0;
}
