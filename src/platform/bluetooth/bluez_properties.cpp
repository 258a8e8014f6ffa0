#include "bluez_properties.h"

#include <QHash>
#include <QMetaType>

#include "platform/log_safe.h"

Q_LOGGING_CATEGORY(lcBluez, "orvane.ble.bluez")

namespace {

// The properties the central reads, with the type BlueZ gives them.
QMetaType expectedType(const QString& name)
{
    static const QHash<QString, QMetaType> kTypes{
        {QStringLiteral("Powered"), QMetaType::fromType<bool>()},
        {QStringLiteral("Connected"), QMetaType::fromType<bool>()},
        {QStringLiteral("ServicesResolved"), QMetaType::fromType<bool>()},
        {QStringLiteral("Address"), QMetaType::fromType<QString>()},
        {QStringLiteral("Name"), QMetaType::fromType<QString>()},
        {QStringLiteral("UUID"), QMetaType::fromType<QString>()},
        {QStringLiteral("Flags"), QMetaType::fromType<QStringList>()},
        {QStringLiteral("Value"), QMetaType::fromType<QByteArray>()},
    };
    return kTypes.value(name);
}

} // namespace

QVariantMap bluezWellTyped(const QString& path, const QString& interface, QVariantMap properties)
{
    for (auto it = properties.begin(); it != properties.end();) {
        const QMetaType expected = expectedType(it.key());
        if (expected.isValid() && it.value().metaType() != expected) {
            qCWarning(lcBluez, "BlueZ: %s.%s of %s is a %s, not a %s; ignored",
                      qPrintable(logSafe(interface)), qPrintable(logSafe(it.key())),
                      qPrintable(logSafe(path)), it.value().typeName(), expected.name());
            it = properties.erase(it);
        } else {
            ++it;
        }
    }
    return properties;
}

std::optional<BluezPropertiesChanged> readBluezPropertiesChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    BluezPropertiesChanged read;
    read.path = message.path();
    if (message.signature() != QLatin1String("sa{sv}as") ||
        !readBluezArgument(arguments.value(1), "a{sv}", read.changed)) {
        qCWarning(lcBluez, "BlueZ: PropertiesChanged on %s with signature \"%s\" ignored",
                  qPrintable(logSafe(read.path)), qPrintable(message.signature()));
        return std::nullopt;
    }
    read.interface = arguments.first().toString();
    read.changed = bluezWellTyped(read.path, read.interface, std::move(read.changed));
    read.invalidated = arguments.value(2).toStringList();
    return read;
}
