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

BluezValueFeed::BluezValueFeed(Deliver deliver, Lost lost)
    : m_deliver(std::move(deliver)), m_lost(std::move(lost)), m_dropReport(new QTimer(this))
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
    const auto found = m_subscriptions.find(characteristic.handle);
    if (found != m_subscriptions.end()) {
        // Made again before its end took effect: it stays, with what waits.
        found->end = 0;
        found->devicePath = ownCopy(devicePath);
        found->peripheral = peripheral;
        found->characteristic = ownCopy(characteristic);
    } else {
        m_subscriptions.insert(
            ownCopy(characteristic.handle),
            Subscription{ownCopy(devicePath), peripheral, ownCopy(characteristic), {}, false, 0, 0});
    }
}

void BluezValueFeed::unsubscribe(const QString& characteristicPath)
{
    endWhere(
        [path = ownCopy(characteristicPath)](const QString& key, const Subscription&) { return key == path; },
        {});
}

void BluezValueFeed::unsubscribeDevice(const QString& devicePath, std::function<void()> then)
{
    endWhere(
        [path = ownCopy(devicePath)](const QString&, const Subscription& subscription) {
            return subscription.devicePath == path;
        },
        std::move(then));
}

void BluezValueFeed::unsubscribeAll()
{
    endWhere([](const QString&, const Subscription&) { return true; }, {});
}

// Values BlueZ sent before the end are queued to this thread ahead of it (or
// wait here already): carried out behind them, the end loses none.
template <typename Matches> void BluezValueFeed::endWhere(Matches matches, std::function<void()> then)
{
    quint64 end = 0;
    {
        const std::lock_guard lock(m_lock);
        end = ++m_lastEnd;
        // One already ending keeps its earlier end: whoever waits for that
        // one gets its values first.
        for (auto it = m_subscriptions.begin(); it != m_subscriptions.end(); ++it)
            if (it->end == 0 && matches(it.key(), *it))
                it->end = end;
    }
    QMetaObject::invokeMethod(
        this,
        [this, end, then = std::move(then)] {
            carryOutEnd(end);
            if (then)
                then();
        },
        Qt::QueuedConnection);
}

void BluezValueFeed::carryOutEnd(quint64 end)
{
    QList<Delivery> deliveries;
    {
        const std::lock_guard lock(m_lock);
        for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
            if (it->end != end) {
                ++it;
                continue;
            }
            if (!it->waiting.isEmpty())
                deliveries.append(takeWaiting(*it));
            if (it->dropped > 0)
                sayDropped(*it);
            it = m_subscriptions.erase(it);
        }
    }
    deliver(deliveries);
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
                subscription->droppedBeforeWaiting = true;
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

BluezValueFeed::Delivery BluezValueFeed::takeWaiting(Subscription& subscription)
{
    return {subscription.peripheral, ownCopy(subscription.characteristic),
            std::exchange(subscription.waiting, {}), std::exchange(subscription.droppedBeforeWaiting, false)};
}

void BluezValueFeed::deliver(const QList<Delivery>& deliveries)
{
    for (const Delivery& delivery : deliveries) {
        if (delivery.afterDropped && m_lost)
            m_lost(delivery.peripheral, delivery.characteristic);
        for (const QByteArray& value : delivery.values)
            m_deliver(delivery.peripheral, delivery.characteristic, value);
    }
}

// Runs behind the values delivered last: those that came meanwhile go now,
// in order, and another tick follows them; when none came, nothing is in
// flight any more.
void BluezValueFeed::deliverWaitingValues()
{
    QList<Delivery> deliveries;
    {
        const std::lock_guard lock(m_lock);
        for (Subscription& subscription : m_subscriptions)
            if (!subscription.waiting.isEmpty())
                deliveries.append(takeWaiting(subscription));
    }
    m_valuesInFlight = !deliveries.isEmpty();
    deliver(deliveries);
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
