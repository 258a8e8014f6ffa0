#include "settings/device_key_setting.h"

#include "codec/device_key.h"
#include "settings/settings_store.h"

#include <QLoggingCategory>
#include <mutex>
#include <optional>

namespace settings {
namespace {

Q_LOGGING_CATEGORY(lcSettings, "orvane.settings.key")

::DeviceKey defaultDeviceKey()
{
    // The default in the table is well-formed; a test holds it to that.
    return ParseDeviceKey(DeviceKey.defaultValue.toString().toStdString()).value_or(::DeviceKey{});
}

} // namespace

::DeviceKey deviceKeyFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (const auto key = ParseDeviceKey(trimmed.toStdString()))
        return *key;
    // Every new link reads the key: say so once per stored value, not once per sensor.
    static std::mutex warnedLock;
    static std::optional<QString> warnedFor;
    {
        const std::lock_guard lock(warnedLock);
        if (warnedFor == trimmed)
            return defaultDeviceKey();
        warnedFor = trimmed;
    }
    // The value is a secret: say what is wrong with it, never what it is.
    qCWarning(lcSettings).nospace() << "Setting \"" << DeviceKey.name << "\" is not 32 hexadecimal digits ("
                                    << trimmed.size() << " characters); using the default device key";
    return defaultDeviceKey();
}

::DeviceKey readDeviceKey() { return deviceKeyFromText(readString(DeviceKey)); }

} // namespace settings
