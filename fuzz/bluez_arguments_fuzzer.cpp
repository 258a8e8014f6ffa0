// The readers of BlueZ's D-Bus arguments: PropertiesChanged (sa{sv}as) and
// the interfaces of an object (a{sa{sv}}, as InterfacesAdded and
// GetManagedObjects carry them), with properties of any type; now and then
// an argument of another type than BlueZ's. What is read keeps only
// properties of their expected types.
#include <QDBusArgument>
#include <QStringList>

#include "dbus_delivery.h"
#include "fuzz_support.h"
#include "platform/bluetooth/bluez_properties.h"

namespace {

const char* const kInterfaces[] = {"org.bluez.Device1", "org.bluez.Adapter1", "org.bluez.GattCharacteristic1",
                                   "org.bluez.GattService1"};
const char* const kProperties[] = {
    "Powered", "Connected", "ServicesResolved", "Address", "Name", "UUID", "Flags", "Value", "RSSI"};

// The well-typed properties keep their types.
void checkWellTyped(const QVariantMap& properties)
{
    static const QVariantMap kExpected = {{QStringLiteral("Connected"), false},
                                          {QStringLiteral("Name"), QString()},
                                          {QStringLiteral("Flags"), QStringList()},
                                          {QStringLiteral("Value"), QByteArray()}};
    for (auto it = kExpected.cbegin(); it != kExpected.cend(); ++it)
        if (properties.contains(it.key()))
            fuzz::check(properties.value(it.key()).metaType() == it.value().metaType());
}

QStringList namesOf(fuzz::Input& in)
{
    QStringList names;
    for (unsigned i = in.pick(3); i > 0; --i)
        names.append(in.text(kProperties));
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const unsigned odd = in.pick(8); // which argument, if any, is of another type

    QDBusMessage changed = fuzz::callToSelf(QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("PropertiesChanged"));
    changed << in.text(kInterfaces);
    if (odd == 1)
        changed << QVariant::fromValue(fuzz::variantOf(in));
    else
        changed << fuzz::propertiesOf(in, kProperties);
    if (odd != 2)
        changed << namesOf(in);
    const QDBusMessage received = fuzz::delivered(changed).call;
    if (const std::optional<BluezPropertiesChanged> read = readBluezPropertiesChanged(received))
        checkWellTyped(read->changed);

    QDBusMessage added = fuzz::callToSelf(QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                          QStringLiteral("InterfacesAdded"));
    QMap<QString, QVariantMap> interfaces;
    for (unsigned i = in.pick(4); i > 0; --i)
        interfaces.insert(in.text(kInterfaces), fuzz::propertiesOf(in, kProperties));
    added << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/bluez/hci0/dev_AA_BB")));
    added << QVariant::fromValue(interfaces);
    const QDBusMessage receivedAdded = fuzz::delivered(added).call;
    QMap<QString, QVariantMap> read;
    if (readBluezArgument(receivedAdded.arguments().value(1), "a{sa{sv}}", read))
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            checkWellTyped(bluezWellTyped(receivedAdded.path(), it.key(), it.value()));
    return 0;
}
