// The BLE central facility: the radio's power state, scanning, connections and
// the GATT operations that Orvane's BLEManager needs, shaped after the events a
// central reports. The real backend speaks BlueZ over D-Bus.
//
// Threads: every signal but valueUpdated is emitted on the thread the central
// object lives on (Orvane moves it to "centralQueue"), one at a time; the
// operations are called on that thread too, except writeWithoutResponse, which
// any thread may call. valueUpdated (and valuesLost) is emitted on the thread
// that made the central (Orvane's main thread), one value at a time, in order;
// a disconnect is reported after the values sent before it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

// One remote device as the central knows it. The central hands out one object
// per device for as long as it keeps the device (while the platform has it,
// and always once it was asked to connect it), so two pointers to the same
// device compare equal; a device seen again after the platform dropped it may
// be a new object. The identifier is BlueZ's device address
// ("AA:BB:CC:DD:EE:FF"): the sensor's key everywhere.
class BlePeripheral {
public:
    virtual ~BlePeripheral() = default;
    virtual QString identifier() const = 0;
    // The advertised name; empty when the device advertises none.
    virtual QString name() const = 0;
};
using BlePeripheralPtr = std::shared_ptr<BlePeripheral>;

// A GATT service or characteristic. uuid is upper case, 16-bit form for the
// Bluetooth base UUIDs ("FFE0"), else the full 36-character form. handle is the
// backend's own reference (BlueZ's object path).
struct BleService {
    QString uuid;
    QString handle;
};

struct BleCharacteristic {
    QString uuid;
    QString handle;
    // broadcast 0x01, read 0x02, write without response 0x04, write 0x08,
    // notify 0x10, indicate 0x20, signed writes 0x40, extended 0x80
    std::uint32_t properties = 0;
};

class BleCentral : public QObject {
    Q_OBJECT
public:
    // The power state as a central reports it: 5 is powered on and usable,
    // anything below is not (unknown, resetting, unsupported, unauthorised, off).
    static constexpr int kPoweredOn = 5;
    // Below it, the state when the platform's Bluetooth service is not there
    // at all (BlueZ: no system bus, or no org.bluez on it).
    static constexpr int kServiceAbsent = 0;

    using QObject::QObject;
    ~BleCentral() override = default;

    // Starts following the adapter; stateUpdated() follows with the first state.
    virtual void start() = 0;
    virtual int state() const = 0;

    // Scans for every advertisement (duplicates reported) with no service filter.
    virtual void scanForPeripherals() = 0;
    virtual void connectPeripheral(const BlePeripheralPtr& peripheral) = 0;
    virtual void cancelPeripheralConnection(const BlePeripheralPtr& peripheral) = 0;
    virtual void discoverServices(const BlePeripheralPtr& peripheral) = 0;
    virtual void discoverCharacteristics(const BlePeripheralPtr& peripheral, const BleService& service) = 0;
    virtual void setNotifyValue(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic,
                                bool enabled) = 0;
    // One write without response of the whole packet. Any thread.
    virtual void writeWithoutResponse(const BlePeripheralPtr& peripheral,
                                      const BleCharacteristic& characteristic, const QByteArray& bytes) = 0;

signals:
    void stateUpdated(int state);
    // One advertisement (every packet, not only the first of a device).
    void peripheralDiscovered(const BlePeripheralPtr& peripheral);
    void peripheralConnected(const BlePeripheralPtr& peripheral);
    void peripheralFailedToConnect(const BlePeripheralPtr& peripheral, const QString& error);
    void peripheralDisconnected(const BlePeripheralPtr& peripheral, const QString& error);
    // A device the adapter already holds connected when the central starts (it
    // does not advertise while connected). The central treats it as connected:
    // the owner may discover its services at once, and its disconnect is
    // reported; connectPeripheral() on it reports it connected.
    void peripheralAlreadyConnected(const BlePeripheralPtr& peripheral);
    // error is empty on success; the lists are in the platform's order.
    void servicesDiscovered(const BlePeripheralPtr& peripheral, const QList<BleService>& services,
                            const QString& error);
    void characteristicsDiscovered(const BlePeripheralPtr& peripheral, const BleService& service,
                                   const QList<BleCharacteristic>& characteristics, const QString& error);
    void notificationStateUpdated(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic,
                                  const QString& error);
    void valueUpdated(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic,
                      const QByteArray& value, const QString& error);
    // Values of the characteristic were dropped (too many waited): the next
    // valueUpdated does not follow the last one. Emitted as valueUpdated is.
    void valuesLost(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic);
    void valueWritten(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic,
                      const QString& error);
};

Q_DECLARE_METATYPE(BlePeripheralPtr)
Q_DECLARE_METATYPE(BleService)
Q_DECLARE_METATYPE(BleCharacteristic)
