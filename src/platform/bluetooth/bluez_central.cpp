#include "bluez_central.h"

#include "bluez_attributes.h"
#include "bluez_peripheral.h"
#include "bluez_properties.h"
#include "bluez_value_feed.h"
#include "platform/log_safe.h"
#include "platform/queued_call.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QStringList>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.bluez");
const char* const kObjectManager = "org.freedesktop.DBus.ObjectManager";
const char* const kProperties = "org.freedesktop.DBus.Properties";
const char* const kAdapter = "org.bluez.Adapter1";
const char* const kDevice = "org.bluez.Device1";
const char* const kGattService = "org.bluez.GattService1";
const char* const kGattCharacteristic = kBluezGattCharacteristic;

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

bool isDirectChild(const QString& path, const QString& parent)
{
    return path.size() > parent.size() + 1 && path.startsWith(parent) &&
           path.at(parent.size()) == QLatin1Char('/') &&
           path.indexOf(QLatin1Char('/'), parent.size() + 1) < 0;
}

QString parentPath(const QString& path) { return path.section(QLatin1Char('/'), 0, -2); }

bool isUnder(const QString& path, const QString& ancestor)
{
    return path.size() > ancestor.size() + 1 && path.startsWith(ancestor) &&
           path.at(ancestor.size()) == QLatin1Char('/');
}

// dev_AA_BB_CC_DD_EE_FF → AA:BB:CC:DD:EE:FF, for a device without a usable Address.
QString addressFromPath(const QString& path)
{
    QString last = path.section(QLatin1Char('/'), -1);
    if (last.startsWith(QLatin1String("dev_")))
        last.remove(0, 4);
    return last.replace(QLatin1Char('_'), QLatin1Char(':'));
}

template <typename T> bool holds(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<T>();
}

} // namespace

BluezCentral::BluezCentral(QObject* parent) : BluezCentral(QDBusConnection::systemBus(), parent) {}

BluezCentral::BluezCentral(const QDBusConnection& bus, QObject* parent)
    : BleCentral(parent), m_bus(bus),
      m_feed(std::make_unique<BluezValueFeed>(
          [this](const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic,
                 const QByteArray& value) {
              emit valueUpdated(peripheral, characteristic, value, QString());
          },
          [this](const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic) {
              emit valuesLost(peripheral, characteristic);
          }))
{
    qDBusRegisterMetaType<QVariantMap>();
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
}

BluezCentral::~BluezCentral() = default;

void BluezCentral::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.isConnected()) {
        qCWarning(lcBluez, "BlueZ: no system bus (%s); Bluetooth stays off",
                  qPrintable(m_bus.lastError().message()));
        m_stateReported = true;
        emit stateUpdated(m_state.load());
        return;
    }
    // These subscriptions deliver to this object's thread; QtDBus keeps them
    // bound to whoever owns org.bluez, also after bluetoothd restarts.
    const QString any;
    m_bus.connect(kService, QStringLiteral("/"), QLatin1String(kObjectManager),
                  QStringLiteral("InterfacesAdded"), this, SLOT(onInterfacesAdded(QDBusMessage)));
    m_bus.connect(kService, QStringLiteral("/"), QLatin1String(kObjectManager),
                  QStringLiteral("InterfacesRemoved"), this, SLOT(onInterfacesRemoved(QDBusMessage)));
    // By interface (the first argument): characteristics' changes, the
    // notifications, go to the value feed alone.
    for (const char* interface : {kAdapter, kDevice})
        m_bus.connect(kService, any, QLatin1String(kProperties), QStringLiteral("PropertiesChanged"),
                      {QLatin1String(interface)}, QString(), this, SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.connect(kService, any, QLatin1String(kProperties), QStringLiteral("PropertiesChanged"),
                  {QLatin1String(kGattCharacteristic)}, QString(), m_feed.get(),
                  SLOT(onPropertiesChanged(QDBusMessage)));
    m_watcher = new QDBusServiceWatcher(
        kService, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &BluezCentral::onBluezRegistered);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &BluezCentral::onBluezUnregistered);
    loadObjects();
}

void BluezCentral::loadObjects()
{
    const quint64 generation = m_generation;
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(call(QStringLiteral("/"), kObjectManager, "GetManagedObjects")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* w) { onManagedObjects(w, generation); });
}

void BluezCentral::onManagedObjects(QDBusPendingCallWatcher* watcher, quint64 generation)
{
    watcher->deleteLater();
    if (generation != m_generation)
        return; // BlueZ came or went since; a newer load follows
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            qCInfo(lcBluez, "BlueZ is not on the system bus; Bluetooth stays off until it starts");
        else
            qCWarning(lcBluez, "BlueZ: GetManagedObjects failed: %s: %s", qPrintable(reply.errorName()),
                      qPrintable(reply.errorMessage()));
        m_bluezPresent = false;
        updateState();
        return;
    }
    const QList<QVariant> arguments = reply.arguments();
    ManagedObjects objects;
    QDBusArgument argument;
    if (arguments.size() != 1 || !arguments.first().canConvert<QDBusArgument>() ||
        (argument = arguments.first().value<QDBusArgument>()).currentSignature() !=
            QLatin1String("a{oa{sa{sv}}}")) {
        qCWarning(lcBluez,
                  "BlueZ: GetManagedObjects answered with signature \"%s\", not "
                  "a{oa{sa{sv}}}; its objects are ignored",
                  qPrintable(reply.signature()));
        m_bluezPresent = true;
        updateState();
        return;
    }
    argument >> objects;
    m_bluezPresent = true;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        addInterfaces(it.key().path(), it.value(), false);
    qCInfo(lcBluez, "BlueZ is on the system bus with %lld objects", static_cast<long long>(m_objects.size()));
    updateState();
    // Connected devices do not advertise: say which ones BlueZ holds.
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it)
        if (it.value().contains(QLatin1String(kDevice)) && boolProperty(it.key(), kDevice, "Connected")) {
            qCInfo(lcBluez, "BlueZ already holds %s connected",
                   qPrintable(logSafe(peripheralFor(it.key())->identifier())));
            // Connected as far as this central goes: its services can be read
            // and its disconnect is reported, whether or not the owner
            // connects it again.
            m_links[it.key()].connectedReported = true;
            emit peripheralAlreadyConnected(peripheralFor(it.key()));
        }
}

void BluezCentral::onBluezRegistered()
{
    qCInfo(lcBluez, "BlueZ appeared on the system bus");
    dropBluez(QStringLiteral("BlueZ restarted"));
    loadObjects();
}

void BluezCentral::onBluezUnregistered()
{
    qCInfo(lcBluez, "BlueZ left the system bus");
    dropBluez(QStringLiteral("BlueZ left the system bus"));
    updateState();
}

void BluezCentral::dropBluez(const QString& why)
{
    ++m_generation;
    for (auto it = m_links.begin(); it != m_links.end(); ++it) {
        it->connectWanted = false;
        it->servicesWanted = false;
    }
    const QList<QString> paths = m_links.keys();
    for (const QString& path : paths)
        reportDisconnected(path, why);
    m_feed->unsubscribeAll();
    m_objects.clear();
    // Its devices are gone with it, but for those the owner asked to connect.
    for (auto it = m_peripherals.begin(); it != m_peripherals.end();)
        it = m_links.contains(it.key()) ? std::next(it) : m_peripherals.erase(it);
    m_bluezPresent = false;
}

void BluezCentral::addInterfaces(const QString& path, const Interfaces& interfaces, bool advertised)
{
    Interfaces& known = m_objects[path];
    const bool newDevice =
        interfaces.contains(QLatin1String(kDevice)) && !known.contains(QLatin1String(kDevice));
    for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it)
        known.insert(it.key(), bluezWellTyped(path, it.key(), it.value()));
    if (!newDevice)
        return;
    const std::shared_ptr<BluezPeripheral> peripheral = peripheralFor(path);
    if (advertised) {
        qCDebug(lcBluez, "BlueZ: new device %s \"%s\"", qPrintable(logSafe(peripheral->identifier())),
                qPrintable(logSafe(peripheral->name())));
        emit peripheralDiscovered(peripheral);
    }
}

std::shared_ptr<BluezPeripheral> BluezCentral::peripheralFor(const QString& devicePath)
{
    const QVariantMap properties = m_objects.value(devicePath).value(QLatin1String(kDevice));
    std::shared_ptr<BluezPeripheral>& peripheral = m_peripherals[devicePath];
    if (!peripheral) {
        const QVariant address = properties.value(QStringLiteral("Address"));
        QString identifier;
        if (holds<QString>(address) && !address.toString().isEmpty()) {
            identifier = address.toString().toUpper();
        } else {
            identifier = addressFromPath(devicePath);
            qCWarning(lcBluez, "BlueZ: device %s has no Address string; using %s",
                      qPrintable(logSafe(devicePath)), qPrintable(logSafe(identifier)));
        }
        peripheral = std::make_shared<BluezPeripheral>(devicePath, identifier);
    }
    // No Name: the device advertises none (Alias would be made up).
    peripheral->setName(properties.value(QStringLiteral("Name")).toString());
    return peripheral;
}

void BluezCentral::onInterfacesAdded(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    Interfaces interfaces;
    if (message.signature() != QLatin1String("oa{sa{sv}}") ||
        !readBluezArgument(arguments.value(1), "a{sa{sv}}", interfaces)) {
        qCWarning(lcBluez, "BlueZ: InterfacesAdded with signature \"%s\" ignored",
                  qPrintable(message.signature()));
        return;
    }
    const QString path = arguments.first().value<QDBusObjectPath>().path();
    addInterfaces(path, interfaces, true);
    if (interfaces.contains(QLatin1String(kAdapter)))
        updateState();
}

void BluezCentral::onInterfacesRemoved(const QDBusMessage& message)
{
    if (message.signature() != QLatin1String("oas")) {
        qCWarning(lcBluez, "BlueZ: InterfacesRemoved with signature \"%s\" ignored",
                  qPrintable(message.signature()));
        return;
    }
    const QList<QVariant> arguments = message.arguments();
    const QString path = arguments.first().value<QDBusObjectPath>().path();
    const QStringList removed = arguments.value(1).toStringList();
    auto object = m_objects.find(path);
    if (object == m_objects.end())
        return;
    for (const QString& interface : removed)
        object->remove(interface);
    if (object->isEmpty())
        m_objects.erase(object);
    if (removed.contains(QLatin1String(kGattCharacteristic)))
        m_feed->unsubscribe(path);
    if (removed.contains(QLatin1String(kDevice))) {
        const auto link = m_links.find(path);
        if (link != m_links.end()) {
            link->connectWanted = false;
            link->servicesWanted = false;
        }
        reportDisconnected(path, QStringLiteral("the device was removed"));
        forgetDevice(path);
    }
    if (removed.contains(QLatin1String(kAdapter)))
        updateState();
}

void BluezCentral::onPropertiesChanged(const QDBusMessage& message)
{
    const std::optional<BluezPropertiesChanged> read = readBluezPropertiesChanged(message);
    if (!read)
        return;
    auto object = m_objects.find(read->path);
    if (object == m_objects.end() || !object->contains(read->interface))
        return; // an object we were never told of
    QVariantMap& properties = (*object)[read->interface];
    for (auto it = read->changed.cbegin(); it != read->changed.cend(); ++it)
        properties.insert(it.key(), it.value());
    for (const QString& name : read->invalidated)
        properties.remove(name);
    if (read->interface == QLatin1String(kAdapter))
        updateState();
    else if (read->interface == QLatin1String(kDevice))
        deviceChanged(read->path, read->changed);
}

void BluezCentral::deviceChanged(const QString& path, const QVariantMap& changed)
{
    const std::shared_ptr<BluezPeripheral> peripheral = peripheralFor(path);
    const QVariant connected = changed.value(QStringLiteral("Connected"));
    if (connected.isValid() && connected.toBool())
        reportConnectedIfWanted(path);
    else if (connected.isValid())
        reportDisconnected(path, QString());

    const QVariant resolved = changed.value(QStringLiteral("ServicesResolved"));
    if (holds<bool>(resolved) && resolved.toBool() && m_links.value(path).servicesWanted &&
        m_links.value(path).connectedReported)
        reportServices(path);

    if (changed.contains(QStringLiteral("RSSI")) || changed.contains(QStringLiteral("ManufacturerData")) ||
        changed.contains(QStringLiteral("ServiceData")))
        emit peripheralDiscovered(peripheral);
}

void BluezCentral::forgetDevice(const QString& path)
{
    // Its GATT objects, should BlueZ not have removed them one by one.
    for (auto it = m_objects.lowerBound(path + QLatin1Char('/'));
         it != m_objects.end() && isUnder(it.key(), path);)
        it = m_objects.erase(it);
    if (!m_links.contains(path))
        m_peripherals.remove(path);
}

void BluezCentral::reportConnectedIfWanted(const QString& path)
{
    const auto link = m_links.find(path);
    if (link == m_links.end() || !link->connectWanted || link->connectedReported)
        return;
    link->connectWanted = false;
    link->connectedReported = true;
    const std::shared_ptr<BluezPeripheral> peripheral = peripheralFor(path);
    qCInfo(lcBluez, "BlueZ: %s connected", qPrintable(logSafe(peripheral->identifier())));
    emit peripheralConnected(peripheral);
}

void BluezCentral::reportDisconnected(const QString& path, const QString& why)
{
    auto link = m_links.find(path);
    if (link == m_links.end() || !link->connectedReported) {
        m_feed->unsubscribeDevice(path);
        return;
    }
    link->connectedReported = false;
    link->servicesWanted = false;
    const std::shared_ptr<BluezPeripheral> peripheral = m_peripherals.value(path);
    qCInfo(lcBluez, "BlueZ: %s disconnected%s%s", qPrintable(logSafe(peripheral->identifier())),
           why.isEmpty() ? "" : ": ", qPrintable(why));
    // Reported once the values BlueZ sent before it have reached the owner:
    // they are read on the feed's thread, and the owner's link ends here.
    // A copy of its own: it goes to the feed's thread and back.
    const QString reason(why.constData(), why.size());
    m_feed->unsubscribeDevice(path, [this, peripheral, reason] {
        QMetaObject::invokeMethod(
            this, [this, peripheral, reason] { emit peripheralDisconnected(peripheral, reason); },
            Qt::QueuedConnection);
    });
}

void BluezCentral::reportServices(const QString& path)
{
    m_links[path].servicesWanted = false;
    QList<BleService> services;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        if (!isDirectChild(it.key(), path) || !it.value().contains(QLatin1String(kGattService)))
            continue;
        const QVariant uuid = it.value().value(QLatin1String(kGattService)).value(QStringLiteral("UUID"));
        if (!holds<QString>(uuid)) {
            qCWarning(lcBluez, "BlueZ: service %s has no UUID string; skipped",
                      qPrintable(logSafe(it.key())));
            continue;
        }
        services.append(BleService{bluezUuidToCentral(uuid.toString()), it.key()});
    }
    emit servicesDiscovered(m_peripherals.value(path), services, QString());
}

BleCharacteristic BluezCentral::characteristicAt(const QString& path) const
{
    const QVariantMap properties = m_objects.value(path).value(QLatin1String(kGattCharacteristic));
    BleCharacteristic characteristic;
    characteristic.handle = path;
    const QVariant uuid = properties.value(QStringLiteral("UUID"));
    if (holds<QString>(uuid))
        characteristic.uuid = bluezUuidToCentral(uuid.toString());
    const QVariant flags = properties.value(QStringLiteral("Flags"));
    if (holds<QStringList>(flags))
        characteristic.properties = bluezFlagsToProperties(flags.toStringList());
    return characteristic;
}

void BluezCentral::updateState()
{
    QString adapter;
    if (m_bluezPresent)
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it)
            if (it.value().contains(QLatin1String(kAdapter))) {
                adapter = it.key();
                break;
            }
    int state = kStateUnknown;
    if (m_bluezPresent && adapter.isEmpty()) {
        state = kStateUnsupported;
    } else if (!adapter.isEmpty()) {
        state = boolProperty(adapter, kAdapter, "Powered") ? kPoweredOn : kStatePoweredOff;
    }
    const bool adapterChanged = adapter != m_adapter;
    m_adapter = adapter;
    const int previous = m_state.exchange(state);
    if (state != kPoweredOn || adapterChanged)
        resetDiscovery();
    if (previous == state && m_stateReported && !adapterChanged)
        return;
    if (previous != state || !m_stateReported) {
        qCInfo(lcBluez, "BlueZ: adapter %s, state %d",
               adapter.isEmpty() ? "(none)" : qPrintable(logSafe(adapter)), state);
        m_stateReported = true;
        emit stateUpdated(state);
    }
    // Power-off ended the discovery session and erased its filter.
    if (state == kPoweredOn && m_scanWanted)
        startDiscovery();
}

void BluezCentral::resetDiscovery()
{
    ++m_discoveryEpoch;
    m_discovery = Discovery::Idle;
}

void BluezCentral::scanForPeripherals()
{
    m_scanWanted = true;
    startDiscovery();
}

void BluezCentral::startDiscovery()
{
    if (m_state.load() != kPoweredOn || m_discovery != Discovery::Idle)
        return;
    m_discovery = Discovery::Starting;
    const quint64 epoch = m_discoveryEpoch;
    QDBusMessage filter = call(m_adapter, kAdapter, "SetDiscoveryFilter");
    // DuplicateData explicitly: deduplication is on by default, whatever the
    // documentation says, and every advertisement must be reported.
    filter << QVariantMap{{QStringLiteral("Transport"), QStringLiteral("le")},
                          {QStringLiteral("DuplicateData"), true}};
    const QString adapter = m_adapter;
    callAsync(filter, [this, epoch, adapter](const QString& error) {
        if (epoch != m_discoveryEpoch)
            return;
        if (!error.isEmpty())
            qCWarning(lcBluez, "BlueZ: SetDiscoveryFilter on %s failed: %s; scanning without it",
                      qPrintable(logSafe(adapter)), qPrintable(error));
        auto* watcher =
            new QDBusPendingCallWatcher(m_bus.asyncCall(call(adapter, kAdapter, "StartDiscovery")), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, epoch](QDBusPendingCallWatcher* w) { onStartDiscoveryReply(w, epoch); });
    });
}

void BluezCentral::onStartDiscoveryReply(QDBusPendingCallWatcher* watcher, quint64 epoch)
{
    watcher->deleteLater();
    if (epoch != m_discoveryEpoch)
        return;
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ErrorMessage) {
        qCInfo(lcBluez, "BlueZ: scanning on %s", qPrintable(logSafe(m_adapter)));
        m_discovery = Discovery::Active;
    } else if (reply.errorName() == QLatin1String("org.bluez.Error.InProgress")) {
        // This client's discovery session is running already.
        m_discovery = Discovery::Active;
    } else {
        qCWarning(lcBluez, "BlueZ: StartDiscovery on %s failed: %s: %s", qPrintable(logSafe(m_adapter)),
                  qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
        m_discovery = Discovery::Idle;
    }
}

QString BluezCentral::pathOf(const BlePeripheralPtr& peripheral, const char* operation) const
{
    const auto* bluez = dynamic_cast<const BluezPeripheral*>(peripheral.get());
    if (bluez == nullptr) {
        qCWarning(lcBluez, "BlueZ: %s of a peripheral this central did not make; ignored", operation);
        return {};
    }
    return bluez->path();
}

void BluezCentral::connectPeripheral(const BlePeripheralPtr& peripheral)
{
    const QString path = pathOf(peripheral, "connect");
    if (path.isEmpty())
        return;
    Link& link = m_links[path];
    link.connectWanted = true;
    ++link.connectsPending;
    const BlePeripheralPtr keep = peripheral;
    qCInfo(lcBluez, "BlueZ: connecting %s", qPrintable(logSafe(peripheral->identifier())));
    callAsync(call(path, kDevice, "Connect"), [this, path, keep](const QString& error) {
        Link& attempt = m_links[path];
        --attempt.connectsPending;
        if (!error.isEmpty() && attempt.connectedReported) {
            qCInfo(lcBluez, "BlueZ: an earlier connect of %s failed: %s",
                   qPrintable(logSafe(keep->identifier())), qPrintable(error));
            return;
        }
        if (!error.isEmpty()) {
            // Another attempt may still be under way ("Operation already in
            // progress"): its outcome is reported on its own.
            if (attempt.connectsPending == 0)
                attempt.connectWanted = false;
            qCWarning(lcBluez, "BlueZ: connecting %s failed: %s", qPrintable(logSafe(keep->identifier())),
                      qPrintable(error));
            emit peripheralFailedToConnect(keep, error);
            return;
        }
        // Connect answers at once for a device BlueZ holds connected already
        // (no Connected change follows): the answer is the connection.
        if (boolProperty(path, kDevice, "Connected") && attempt.connectWanted) {
            attempt.connectedReported = false;
            reportConnectedIfWanted(path);
        }
    });
}

void BluezCentral::cancelPeripheralConnection(const BlePeripheralPtr& peripheral)
{
    const QString path = pathOf(peripheral, "disconnect");
    if (path.isEmpty())
        return;
    m_links[path].connectWanted = false;
    const BlePeripheralPtr keep = peripheral;
    qCInfo(lcBluez, "BlueZ: disconnecting %s", qPrintable(logSafe(peripheral->identifier())));
    callAsync(call(path, kDevice, "Disconnect"), [keep](const QString& error) {
        if (!error.isEmpty())
            qCWarning(lcBluez, "BlueZ: disconnecting %s failed: %s", qPrintable(logSafe(keep->identifier())),
                      qPrintable(error));
    });
}

void BluezCentral::discoverServices(const BlePeripheralPtr& peripheral)
{
    const QString path = pathOf(peripheral, "service discovery");
    if (path.isEmpty())
        return;
    Link& link = m_links[path];
    link.servicesWanted = true;
    if (!link.connectedReported) {
        qCWarning(lcBluez,
                  "BlueZ: services of %s asked while not connected; they follow the "
                  "connection",
                  qPrintable(logSafe(peripheral->identifier())));
        return;
    }
    // Reported from the event loop, as every other answer is.
    if (boolProperty(path, kDevice, "ServicesResolved"))
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                if (m_links.value(path).servicesWanted && m_links.value(path).connectedReported)
                    reportServices(path);
            },
            Qt::QueuedConnection);
}

void BluezCentral::discoverCharacteristics(const BlePeripheralPtr& peripheral, const BleService& service)
{
    if (pathOf(peripheral, "characteristic discovery").isEmpty())
        return;
    QList<BleCharacteristic> characteristics;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it)
        if (isDirectChild(it.key(), service.handle) &&
            it.value().contains(QLatin1String(kGattCharacteristic)))
            characteristics.append(characteristicAt(it.key()));
    const QString error = m_objects.value(service.handle).contains(QLatin1String(kGattService))
                              ? QString()
                              : QStringLiteral("no such service: ") + service.handle;
    const BlePeripheralPtr keep = peripheral;
    QMetaObject::invokeMethod(
        this,
        [this, keep, service, characteristics, error] {
            emit characteristicsDiscovered(keep, service, characteristics, error);
        },
        Qt::QueuedConnection);
}

void BluezCentral::setNotifyValue(const BlePeripheralPtr& peripheral, const BleCharacteristic& characteristic,
                                  bool enabled)
{
    const QString device = pathOf(peripheral, "notification switch");
    if (device.isEmpty())
        return;
    // Resolved here once: a notification costs a lookup, nothing more.
    if (!enabled)
        m_feed->unsubscribe(characteristic.handle);
    else if (!isDirectChild(parentPath(characteristic.handle), device))
        qCWarning(lcBluez, "BlueZ: %s is no characteristic of %s; its values are not taken",
                  qPrintable(logSafe(characteristic.handle)), qPrintable(logSafe(peripheral->identifier())));
    else
        m_feed->subscribe(device, peripheral, characteristic);
    const BlePeripheralPtr keep = peripheral;
    callAsync(call(characteristic.handle, kGattCharacteristic, enabled ? "StartNotify" : "StopNotify"),
              [this, keep, characteristic, enabled](const QString& error) {
                  if (!error.isEmpty())
                      qCWarning(lcBluez, "BlueZ: %s on %s failed: %s", enabled ? "StartNotify" : "StopNotify",
                                qPrintable(logSafe(characteristic.handle)), qPrintable(error));
                  emit notificationStateUpdated(keep, characteristic, error);
              });
}

void BluezCentral::writeWithoutResponse(const BlePeripheralPtr& peripheral,
                                        const BleCharacteristic& characteristic, const QByteArray& bytes)
{
    if (pathOf(peripheral, "write").isEmpty())
        return;
    // Any thread may write: the call is made on this object's thread. The call
    // gets copies of its own: blocks shared with the link's thread and then
    // with Qt D-Bus's thread are freed by the last of them, in an order that
    // ThreadSanitizer cannot see inside Qt.
    const QString path(characteristic.handle.constData(), characteristic.handle.size());
    const QByteArray block(bytes.constData(), bytes.size());
    QMetaObject::invokeMethod(this,
                              queued_call::ordered(this, [this, path, block] { writeNow(path, block); }),
                              Qt::QueuedConnection);
}

void BluezCentral::writeNow(const QString& characteristicPath, const QByteArray& bytes)
{
    QDBusMessage message = call(characteristicPath, kGattCharacteristic, "WriteValue");
    message << bytes << QVariantMap{{QStringLiteral("type"), QStringLiteral("command")}};
    callAsync(message, [characteristicPath, size = bytes.size()](const QString& error) {
        if (!error.isEmpty())
            qCWarning(lcBluez, "BlueZ: writing %lld bytes to %s failed: %s", static_cast<long long>(size),
                      qPrintable(logSafe(characteristicPath)), qPrintable(error));
    });
}

bool BluezCentral::boolProperty(const QString& path, const char* interface, const char* name) const
{
    const QVariant value = m_objects.value(path).value(QLatin1String(interface)).value(QLatin1String(name));
    return holds<bool>(value) && value.toBool();
}

QDBusMessage BluezCentral::call(const QString& path, const char* interface, const char* method) const
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, path, QLatin1String(interface), QLatin1String(method));
    // Orvane follows bluetoothd; it never has the bus start it.
    message.setAutoStartService(false);
    return message;
}

void BluezCentral::callAsync(const QDBusMessage& message, std::function<void(const QString& error)> done)
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                done(reply.type() == QDBusMessage::ErrorMessage
                         ? reply.errorName() + QStringLiteral(": ") + reply.errorMessage()
                         : QString());
            });
}
