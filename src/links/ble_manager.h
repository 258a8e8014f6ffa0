// Orvane's one BLE central: scans, reports every advertisement of a sensor to
// the controller, connects the sensors the controller asks for, finds the
// data channel (service "FFE0", characteristic "FFE1"), switches notifications
// on and routes what arrives to the sensor's BLEConnection.
//
// Threads: iniBLE starts the QThread "centralQueue" and moves the central to
// it; every central event and everything it starts runs there, one at a time,
// but the notification values, which are routed on the thread that made the
// central (the main thread), as a serial link's bytes are. Nothing that runs
// on "centralQueue" waits for the main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <map>
#include <memory>
#include <mutex>

#include "links/link_clock.h"
#include "platform/ble_central.h"

class BLEConnection;

class BLEManager {
public:
    // Sensor names begin with this (case-sensitive); the data service and characteristic.
    static constexpr const char* kSensorNamePrefix = "Zenta";
    static constexpr const char* kDataServiceUuid = "FFE0";
    static constexpr const char* kDataCharacteristicUuid = "FFE1";
    static constexpr std::uint32_t kNotifyProperty = 0x10;

    // The central must outlive this object. linkClock (tests) drives every link's control thread.
    explicit BLEManager(BleCentral* central, std::shared_ptr<LinkClock> linkClock = {});
    // Hands the central back to the thread that made this object and ends "centralQueue".
    ~BLEManager();
    BLEManager(const BLEManager&) = delete;
    BLEManager& operator=(const BLEManager&) = delete;

    // Starts "centralQueue", moves the central there and starts it. Scanning
    // begins when the central reports the powered-on state. Always true.
    bool iniBLE();
    // Makes the peripheral's link, or starts it again when it ended or its
    // window passed unanswered, and connects it. "centralQueue".
    void connectToDevice(const BlePeripheralPtr& peripheral);
    // Cancels the connection of the linked peripheral with this identifier. Any thread.
    void closeConnect(const QString& identifier);

    // The link of the peripheral with this identifier, if one was made.
    std::shared_ptr<BLEConnection> connectionFor(const QString& identifier) const;
    QThread* centralQueue() const { return m_queue.get(); }
    BleCentral* central() const { return m_central; }

private:
    struct Entry {
        BlePeripheralPtr peripheral;
        std::shared_ptr<BLEConnection> link;
    };

    void connectSignals();
    void centralManagerDidUpdateState(int state);
    void didDiscoverPeripheral(const BlePeripheralPtr& peripheral);
    void didConnectPeripheral(const BlePeripheralPtr& peripheral);
    void didFailToConnectPeripheral(const BlePeripheralPtr& peripheral, const QString& error);
    void didDisconnectPeripheral(const BlePeripheralPtr& peripheral, const QString& error);
    void adoptConnectedPeripheral(const BlePeripheralPtr& peripheral);
    void didDiscoverServices(const BlePeripheralPtr& peripheral, const QList<BleService>& services,
                             const QString& error);
    void didDiscoverCharacteristics(const BlePeripheralPtr& peripheral, const BleService& service,
                                    const QList<BleCharacteristic>& characteristics);
    void didUpdateNotificationState(const BleCharacteristic& characteristic);
    void didUpdateValue(const BlePeripheralPtr& peripheral, const QByteArray& value, const QString& error);
    // Values were dropped before the next one: the link drops the frame they cut.
    void didLoseValues(const BlePeripheralPtr& peripheral);
    void didWriteValue(const QString& error);
    // Makes or restarts the peripheral's link and records it.
    std::shared_ptr<BLEConnection> linkForConnecting(const BlePeripheralPtr& peripheral);

    BleCentral* const m_central;
    std::shared_ptr<LinkClock> m_linkClock;
    std::unique_ptr<QThread> m_queue;
    // Lives on "centralQueue": the context of every central connection.
    std::unique_ptr<QObject> m_receiver;
    QThread* m_homeThread = nullptr;

    // One link per peripheral ever asked for, by identifier (devices compare
    // by identifier); kept for the rest of the run. The controller's saved-list
    // lock may be held while this lock is taken, never the other way round.
    mutable std::mutex m_connectionLock;
    std::map<QString, Entry> pConnectionMap;
};
