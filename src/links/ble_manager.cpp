#include "links/ble_manager.h"

#include <QMetaObject>
#include <condition_variable>
#include <utility>
#include <vector>

#include "ble/ble_dialog_hooks.h"
#include "ble/ble_logging.h"
#include "ble/saved_ble_list_store.h"
#include "ble/saved_ble_list_text.h"
#include "platform/queued_call.h"
#include "links/ble_connection.h"
#include "links/sensor_events.h"
#include "platform/log_safe.h"
#include "settings/settings_store.h"

namespace {

void tellDeviceManager(bool open)
{
    // The reader holds the dialog alive for its call.
    if (const std::shared_ptr<BleDeviceManagerHook> dialog = gBLEDeviceManagerVC.load())
        dialog->localBluetoothDeviceOpenNotify(open);
}

bool isSavedSensor(const QString& identifier)
{
    BLEDeviceItemList saved;
    readSavedBleList(saved);
    for (const BLEDeviceItem& item : std::as_const(saved)) {
        if (item.deviceUUID == identifier)
            return true;
    }
    return false;
}

} // namespace

BLEManager::BLEManager(BleCentral* central, std::shared_ptr<LinkClock> linkClock)
    : m_central(central), m_linkClock(std::move(linkClock))
{}

BLEManager::~BLEManager()
{
    if (m_queue && m_queue->isRunning()) {
        // Only the thread an object lives on may move it; "centralQueue" never
        // waits for this thread, so waiting for it here cannot deadlock.
        QThread* home = m_homeThread;
        QObject* receiver = m_receiver.get();
        BleCentral* central = m_central;
        // Waited for with a condition variable rather than a blocking
        // connection: Qt's semaphore is invisible to ThreadSanitizer.
        std::mutex handBackLock;
        std::condition_variable handedBackChanged;
        bool handedBack = false;
        QMetaObject::invokeMethod(
            receiver,
            queued_call::ordered(receiver,
                                 [home, receiver, central, &handBackLock, &handedBackChanged, &handedBack] {
                                     central->moveToThread(home);
                                     receiver->moveToThread(home);
                                     const std::lock_guard lock(handBackLock);
                                     handedBack = true;
                                     handedBackChanged.notify_one();
                                 }),
            Qt::QueuedConnection);
        std::unique_lock lock(handBackLock);
        handedBackChanged.wait(lock, [&handedBack] { return handedBack; });
        m_queue->quit();
        m_queue->wait();
    }
    // The links' threads end before the central, which they write through, goes.
    std::vector<std::pair<QString, std::shared_ptr<BLEConnection>>> links;
    {
        const std::lock_guard lock(m_connectionLock);
        for (const auto& [identifier, entry] : pConnectionMap)
            links.emplace_back(identifier, entry.link);
    }
    for (const auto& [identifier, link] : links) {
        if (!link->stopThreadsAndWait(BLEConnection::kThreadsEndTimeout))
            qCWarning(lcBleCentral, "BLE link for %s: a thread still runs %lld ms after its stop",
                      qPrintable(identifier),
                      static_cast<long long>(BLEConnection::kThreadsEndTimeout.count()));
    }
}

bool BLEManager::iniBLE()
{
    if (m_queue) {
        qCWarning(lcBleCentral, "The BLE central is started already");
        return true;
    }
    qRegisterMetaType<BlePeripheralPtr>();
    qRegisterMetaType<BleService>();
    qRegisterMetaType<BleCharacteristic>();
    qRegisterMetaType<QList<BleService>>();
    qRegisterMetaType<QList<BleCharacteristic>>();

    m_homeThread = QThread::currentThread();
    m_queue = std::make_unique<QThread>();
    m_queue->setObjectName(QStringLiteral("centralQueue"));
    m_receiver = std::make_unique<QObject>();
    connectSignals();
    if (m_central->thread() != m_homeThread)
        qCWarning(lcBleCentral, "The BLE central does not live on the thread that starts it; "
                                "its events may not reach \"centralQueue\"");
    m_central->moveToThread(m_queue.get());
    m_receiver->moveToThread(m_queue.get());
    // Queued before the thread starts: its start orders the call after
    // everything written here, for ThreadSanitizer too.
    BleCentral* central = m_central;
    QMetaObject::invokeMethod(
        central, [central] { central->start(); }, Qt::QueuedConnection);
    m_queue->start();
    qCInfo(lcBleCentral, "BLE central started on \"centralQueue\"");
    return true;
}

void BLEManager::connectSignals()
{
    // Queued, so that an event the central reports from inside one of its
    // operations runs after the current one, never inside it.
    QObject* r = m_receiver.get();
    const auto queued = Qt::QueuedConnection;
    QObject::connect(
        m_central, &BleCentral::stateUpdated, r, [this](int state) { centralManagerDidUpdateState(state); },
        queued);
    QObject::connect(
        m_central, &BleCentral::peripheralDiscovered, r,
        [this](const BlePeripheralPtr& p) { didDiscoverPeripheral(p); }, queued);
    QObject::connect(
        m_central, &BleCentral::peripheralConnected, r,
        [this](const BlePeripheralPtr& p) { didConnectPeripheral(p); }, queued);
    QObject::connect(
        m_central, &BleCentral::peripheralFailedToConnect, r,
        [this](const BlePeripheralPtr& p, const QString& e) { didFailToConnectPeripheral(p, e); }, queued);
    QObject::connect(
        m_central, &BleCentral::peripheralDisconnected, r,
        [this](const BlePeripheralPtr& p, const QString& e) { didDisconnectPeripheral(p, e); }, queued);
    QObject::connect(
        m_central, &BleCentral::peripheralAlreadyConnected, r,
        [this](const BlePeripheralPtr& p) { adoptConnectedPeripheral(p); }, queued);
    QObject::connect(
        m_central, &BleCentral::servicesDiscovered, r,
        [this](const BlePeripheralPtr& p, const QList<BleService>& services, const QString& e) {
            didDiscoverServices(p, services, e);
        },
        queued);
    QObject::connect(
        m_central, &BleCentral::characteristicsDiscovered, r,
        [this](const BlePeripheralPtr& p, const BleService& service,
               const QList<BleCharacteristic>& characteristics,
               const QString&) { didDiscoverCharacteristics(p, service, characteristics); },
        queued);
    QObject::connect(
        m_central, &BleCentral::notificationStateUpdated, r,
        [this](const BlePeripheralPtr&, const BleCharacteristic& c, const QString&) {
            didUpdateNotificationState(c);
        },
        queued);
    // Values are taken on the spot, on the thread the central reads them on
    // (the main thread, as a serial link's bytes): the report is parsed where
    // the turn it asks for is made, with no hand-over between threads.
    QObject::connect(
        m_central, &BleCentral::valueUpdated, r,
        [this](const BlePeripheralPtr& p, const BleCharacteristic&, const QByteArray& value,
               const QString& e) { didUpdateValue(p, value, e); },
        Qt::DirectConnection);
    QObject::connect(
        m_central, &BleCentral::valuesLost, r,
        [this](const BlePeripheralPtr& p, const BleCharacteristic&) { didLoseValues(p); },
        Qt::DirectConnection);
    QObject::connect(
        m_central, &BleCentral::valueWritten, r,
        [this](const BlePeripheralPtr&, const BleCharacteristic&, const QString& e) { didWriteValue(e); },
        queued);
}

void BLEManager::centralManagerDidUpdateState(int state)
{
    gLocalBluetoothState.store(state);
    if (state < BleCentral::kPoweredOn) {
        gLocalBluetoothOpen.store(false);
        qCInfo(lcBleCentral, "Bluetooth is not usable (state %d)", state);
        tellDeviceManager(false);
    } else if (state == BleCentral::kPoweredOn) {
        gLocalBluetoothOpen.store(true);
        qCInfo(lcBleCentral, "Bluetooth is on: scanning for sensors");
        tellDeviceManager(true);
        m_central->scanForPeripherals();
    }
}

void BLEManager::didDiscoverPeripheral(const BlePeripheralPtr& peripheral)
{
    if (!peripheral)
        return;
    const QString name = peripheral->name();
    if (name.isEmpty() || !name.startsWith(QLatin1String(kSensorNamePrefix), Qt::CaseSensitive))
        return;
    process::withSensorEvents(
        [&peripheral](SensorEvents& controller) { controller.HandleBLEDeviceReceived(peripheral); });
}

std::shared_ptr<BLEConnection> BLEManager::linkForConnecting(const BlePeripheralPtr& peripheral)
{
    std::shared_ptr<BLEConnection> link;
    bool start = false;
    {
        const std::lock_guard lock(m_connectionLock);
        Entry& entry = pConnectionMap[peripheral->identifier()];
        if (!entry.link) {
            entry.link = BLEConnection::create(m_central, m_linkClock);
            start = true;
        } else {
            // Ended by a disconnect, or its window passed during an attempt
            // that failed (BlueZ gives up on a connect after 20 s): started
            // again, so that the sensor is asked for its device information
            // and registered.
            start = entry.link->needsMyIni();
        }
        entry.peripheral = peripheral;
        link = entry.link;
    }
    link->setMyPeripheral(peripheral);
    if (start)
        link->MyIni();
    return link;
}

void BLEManager::connectToDevice(const BlePeripheralPtr& peripheral)
{
    if (!peripheral)
        return;
    linkForConnecting(peripheral);
    qCInfo(lcBleCentral, "Connecting to BLE sensor %s (\"%s\")",
           qPrintable(logSafe(peripheral->identifier())), qPrintable(logSafe(peripheral->name())));
    m_central->connectPeripheral(peripheral);
}

void BLEManager::adoptConnectedPeripheral(const BlePeripheralPtr& peripheral)
{
    if (!peripheral)
        return;
    // Read from the store: this runs at start, maybe before the controller is published.
    if (!isSavedSensor(peripheral->identifier())) {
        qCDebug(lcBleCentral, "Connected device %s is not a saved sensor; left alone",
                qPrintable(logSafe(peripheral->identifier())));
        return;
    }
    qCInfo(lcBleCentral, "Saved BLE sensor %s is connected already: adopted",
           qPrintable(logSafe(peripheral->identifier())));
    linkForConnecting(peripheral);
    didConnectPeripheral(peripheral);
}

void BLEManager::didConnectPeripheral(const BlePeripheralPtr& peripheral)
{
    qCInfo(lcBleCentral, "BLE sensor %s connected", qPrintable(logSafe(peripheral->identifier())));
    m_central->discoverServices(peripheral);
}

void BLEManager::didFailToConnectPeripheral(const BlePeripheralPtr& peripheral, const QString& error)
{
    qCWarning(lcBleCentral, "Connecting to BLE sensor %s failed: %s",
              qPrintable(logSafe(peripheral->identifier())), qPrintable(error));
    process::withSensorEvents(
        [&peripheral](SensorEvents& controller) { controller.removeBLEConnectingRecord(peripheral); });
}

void BLEManager::didDisconnectPeripheral(const BlePeripheralPtr& peripheral, const QString& error)
{
    qCInfo(lcBleCentral, "BLE sensor %s disconnected%s%s", qPrintable(logSafe(peripheral->identifier())),
           error.isEmpty() ? "" : ": ", qPrintable(error));
    // Looked up first: MyExit takes the controller's locks, never under this one.
    if (const std::shared_ptr<BLEConnection> link = connectionFor(peripheral->identifier()))
        link->MyExit();
}

void BLEManager::didDiscoverServices(const BlePeripheralPtr& peripheral, const QList<BleService>& services,
                                     const QString& error)
{
    if (!error.isEmpty()) {
        qCWarning(lcBleCentral, "Services of BLE sensor %s not found: %s",
                  qPrintable(logSafe(peripheral->identifier())), qPrintable(error));
        return;
    }
    for (const BleService& service : services) {
        if (service.uuid == QLatin1String(kDataServiceUuid)) {
            qCDebug(lcBleCentral, "***serviceUUID88:%s \r\n", qPrintable(service.uuid));
            m_central->discoverCharacteristics(peripheral, service);
            return;
        }
    }
    qCWarning(lcBleCentral, "BLE sensor %s has no data service %s",
              qPrintable(logSafe(peripheral->identifier())), kDataServiceUuid);
}

void BLEManager::didDiscoverCharacteristics(const BlePeripheralPtr& peripheral, const BleService&,
                                            const QList<BleCharacteristic>& characteristics)
{
    for (const BleCharacteristic& characteristic : characteristics) {
        qCDebug(lcBleCentral, "characteristic.properties：%i", static_cast<int>(characteristic.properties));
        if (characteristic.uuid != QLatin1String(kDataCharacteristicUuid))
            continue;
        if (const std::shared_ptr<BLEConnection> link = connectionFor(peripheral->identifier()))
            link->setMBCharacteristic(characteristic);
        if (characteristic.properties & kNotifyProperty)
            m_central->setNotifyValue(peripheral, characteristic, true);
        else
            qCWarning(lcBleCentral, "Data characteristic of BLE sensor %s cannot notify",
                      qPrintable(logSafe(peripheral->identifier())));
        return;
    }
}

void BLEManager::didUpdateNotificationState(const BleCharacteristic& characteristic)
{
    qCDebug(lcBleCentral, "####notify coming lala%s", qPrintable(characteristic.uuid));
}

void BLEManager::didUpdateValue(const BlePeripheralPtr& peripheral, const QByteArray& value,
                                const QString& error)
{
    if (!error.isEmpty()) {
        qCWarning(lcBleCentral, "===读取错误：%s", qPrintable(error));
        return;
    }
    if (const std::shared_ptr<BLEConnection> link = connectionFor(peripheral->identifier()))
        link->CacheRecvData(value);
}

void BLEManager::didLoseValues(const BlePeripheralPtr& peripheral)
{
    if (const std::shared_ptr<BLEConnection> link = connectionFor(peripheral->identifier()))
        link->dropPartialFrame();
}

void BLEManager::didWriteValue(const QString& error)
{
    if (error.isEmpty())
        qCInfo(lcBleCentral, "===写入成功");
}

void BLEManager::closeConnect(const QString& identifier)
{
    const auto cancel = [this, identifier] {
        BlePeripheralPtr peripheral;
        {
            const std::lock_guard lock(m_connectionLock);
            const auto found = pConnectionMap.find(identifier);
            if (found != pConnectionMap.end())
                peripheral = found->second.peripheral;
        }
        if (!peripheral) {
            qCDebug(lcBleCentral, "No BLE link for %s to close", qPrintable(identifier));
            return;
        }
        qCInfo(lcBleCentral, "Closing the connection of BLE sensor %s", qPrintable(identifier));
        m_central->cancelPeripheralConnection(peripheral);
    };
    // The central's operations run on its thread.
    if (m_receiver)
        QMetaObject::invokeMethod(m_receiver.get(), queued_call::ordered(m_receiver.get(), cancel),
                                  Qt::QueuedConnection);
    else
        cancel();
}

std::shared_ptr<BLEConnection> BLEManager::connectionFor(const QString& identifier) const
{
    const std::lock_guard lock(m_connectionLock);
    const auto found = pConnectionMap.find(identifier);
    return found != pConnectionMap.end() ? found->second.link : nullptr;
}
