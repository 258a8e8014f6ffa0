// BlueZ's properties as the central reads them: each with the type BlueZ gives
// it, and the PropertiesChanged signals that carry their changes.
#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcBluez)

inline constexpr char kBluezGattCharacteristic[] = "org.bluez.GattCharacteristic1";

// A D-Bus argument of exactly this signature, read into out; false when it
// has another type.
template <typename T> bool readBluezArgument(const QVariant& value, const char* signature, T& out)
{
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature))
        return false;
    argument >> out;
    return true;
}

// The properties without those whose type is not BlueZ's, each logged: the
// last good value of such a property stays.
QVariantMap bluezWellTyped(const QString& path, const QString& interface, QVariantMap properties);

struct BluezPropertiesChanged {
    QString path;
    QString interface;
    QVariantMap changed; // well typed
    QStringList invalidated;
};

// A PropertiesChanged signal; nullopt, and a log line, when it has another signature.
std::optional<BluezPropertiesChanged> readBluezPropertiesChanged(const QDBusMessage& message);
