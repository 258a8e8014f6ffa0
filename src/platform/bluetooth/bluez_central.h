// The BLE central on BlueZ's D-Bus API (org.bluez on the system bus).
//
// What BlueZ offers, read as a central's events:
// - power: the first Adapter1 by object path with Powered true is state 5;
//   Powered false is 4, no adapter 2, no BlueZ on the bus 0. BlueZ and its
//   adapters coming and going are followed.
// - scanning: SetDiscoveryFilter {Transport "le", DuplicateData true}, then
//   StartDiscovery, again at every return to power (power-off drops both).
// - an advertisement: a Device1 appearing, or a PropertiesChanged on it that
//   carries RSSI, ManufacturerData or ServiceData. Devices BlueZ knew before
//   count from their next advertisement. The name is Device1's Name, never
//   Alias (BlueZ makes that up from the address).
// - connect: Device1.Connect; its error reply is the failed connect, and
//   Connected true the connection. Services are read once ServicesResolved is
//   true: the GattService1 objects under the device in object-path order, and
//   likewise the characteristics under a service.
// - notifications: PropertiesChanged of Value on the characteristic the owner
//   switched notifications on for, until it switches them off or the device
//   disconnects; read by the value feed (bluez_value_feed.h) on the thread
//   that made the central, where valueUpdated is emitted. A disconnect is
//   reported once the values BlueZ sent before it have been.
// - writes: WriteValue with type "command"; disconnect: Connected false or
//   the device gone; cancel: Device1.Disconnect.
// - A device BlueZ removes is forgotten, unless the owner asked to connect
//   it: that one is kept, and is the same peripheral when it comes back.
// - A device that BlueZ holds connected when the central first sees it is
//   reported as already connected.
//
// Everything else runs on the thread the object lives on; start() makes the
// D-Bus subscriptions there. No call blocks: replies come back as events.
#pragma once

#include "platform/ble_central.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>

class BluezPeripheral;
class BluezValueFeed;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QTimer;

class BluezCentral final : public BleCentral {
    Q_OBJECT
public:
    // On the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
    explicit BluezCentral(QObject* parent = nullptr);
    // On the given bus, for tests.
    explicit BluezCentral(const QDBusConnection& bus, QObject* parent = nullptr);
    ~BluezCentral() override;

    void start() override;
    int state() const override { return m_state.load(); }
    void scanForPeripherals() override;
    void connectPeripheral(const BlePeripheralPtr& peripheral) override;
    void cancelPeripheralConnection(const BlePeripheralPtr& peripheral) override;
    void discoverServices(const BlePeripheralPtr& peripheral) override;
    void discoverCharacteristics(const BlePeripheralPtr& peripheral, const BleService& service) override;
    void setNotifyValue(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic,
                        bool enabled) override;
    void writeWithoutResponse(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic,
                              const QByteArray& bytes) override;

    // The devices the central keeps: those BlueZ has now, and those it has
    // removed that a link still needs. Its own thread.
    int knownDeviceCount() const { return static_cast<int>(m_peripherals.size()); }

    // State values below kPoweredOn.
    static constexpr int kStateUnknown = kServiceAbsent; // no BlueZ on the bus
    static constexpr int kStateUnsupported = 2; // BlueZ without an adapter
    static constexpr int kStatePoweredOff = 4;

private slots:
    void onInterfacesAdded(const QDBusMessage& message);
    void onInterfacesRemoved(const QDBusMessage& message);
    void onPropertiesChanged(const QDBusMessage& message);
    void onBluezRegistered();
    void onBluezUnregistered();

private:
    using Interfaces = QMap<QString, QVariantMap>;

    // What the central has done with one device.
    struct Link {
        bool connectWanted = false; // connectPeripheral called, no outcome yet
        bool connectedReported = false; // peripheralConnected emitted
        bool servicesWanted = false; // discoverServices waits for ServicesResolved
        int connectsPending = 0; // Connect calls without a reply yet
    };

    void loadObjects();
    void onManagedObjects(QDBusPendingCallWatcher* watcher, quint64 generation);
    void addInterfaces(const QString& path, const Interfaces& interfaces, bool advertised);
    void dropBluez(const QString& why);
    void updateState();
    void resetDiscovery();
    void startDiscovery();
    void onStartDiscoveryReply(QDBusPendingCallWatcher* watcher, quint64 epoch);

    void deviceChanged(const QString& path, const QVariantMap& changed);
    void reportConnectedIfWanted(const QString& path);
    void reportDisconnected(const QString& path, const QString& why);
    void reportServices(const QString& path);
    void writeNow(const QString& characteristicPath, const QByteArray& bytes);
    // After BlueZ removed the device: its objects go, and so does the device
    // unless the owner asked to connect it.
    void forgetDevice(const QString& path);

    std::shared_ptr<BluezPeripheral> peripheralFor(const QString& devicePath);
    QString pathOf(const BlePeripheralPtr& peripheral, const char* operation) const;
    BleCharacteristic characteristicAt(const QString& path) const;
    bool boolProperty(const QString& path, const char* interface, const char* name) const;
    QDBusMessage call(const QString& path, const char* interface, const char* method) const;
    // Calls asynchronously; done(error) runs on this thread with "" on success.
    void callAsync(const QDBusMessage& message, std::function<void(const QString& error)> done);

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_started = false;
    bool m_bluezPresent = false;
    quint64 m_generation = 0; // advances each time BlueZ comes or goes

    QMap<QString, Interfaces> m_objects; // BlueZ's objects, by path (so in path order)
    QHash<QString, std::shared_ptr<BluezPeripheral>> m_peripherals; // by device path
    QHash<QString, Link> m_links; // the devices the owner asked to connect
    // Lives on the thread that made the central, so never a child of it.
    const std::unique_ptr<BluezValueFeed> m_feed;

    std::atomic<int> m_state{kStateUnknown};
    bool m_stateReported = false;
    QString m_adapter; // the adapter whose state is reported

    enum class Discovery { Idle, Starting, Active };
    bool m_scanWanted = false;
    Discovery m_discovery = Discovery::Idle;
    quint64 m_discoveryEpoch = 0;
};
