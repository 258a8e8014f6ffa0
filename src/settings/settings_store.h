// The one table of stored settings: every key, its type and its default, read
// and written here only. The store is QSettings at
// $XDG_CONFIG_HOME/Kelvora/Orvane.conf; every write is flushed at once.
// Safe to call from any thread (each call uses its own QSettings object).
//
// A file that cannot be written or read is said once (log and status line);
// the values live on in memory and are written again as soon as it can take
// them. A damaged file is said once too: every key that can be read is kept
// and the file is written anew, the damaged one set aside.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace settings {

struct Key {
    const char* name;
    QVariant defaultValue;
};

// Stored links between sensors and displays, "id=display#id=display".
inline const Key SensorDisplayMapList{"SensorDisplayMapList", QString()};
// How each sensor is mounted on its monitor, "id=degrees#id=degrees".
inline const Key SensorMountingOffsetList{"SensorMountingOffsetList", QString()};
// Input devices tied to a display, "display:device" items (display numbers as "%u").
inline const Key InputDeviceDisplayList{"InputDeviceDisplayList", QStringList()};
// Displays kept as they stand, by display number, "number#number".
inline const Key LockedDisplayList{"LockedDisplayList", QString()};
// No display turns while it is set.
inline const Key TurningPaused{"TurningPaused", false};
// Sensors the user unlinked, "id#id": they take no free display by themselves.
inline const Key UnlinkedSensorList{"UnlinkedSensorList", QString()};
// How long a sensor must report the same orientation before its display turns, in ms
// (0, 500, 1000 or 2000); 0: at once.
inline const Key SettleTimeMs{"SettleTimeMs", 0};
// The saved BLE sensors.
inline const Key BLEDeviceList{"BLEDeviceList", QString()};
inline const Key AutoRun{"SystemSetting_auto_run", false};
inline const Key MinMe{"SystemSetting_minMe", false};
inline const Key DisableSensor{"SystemSetting_disableSensor", false};
// 32 hexadecimal digits: the 128-bit key shared with the sensor firmware.
inline const Key DeviceKey{"DeviceKey", QStringLiteral("5A656E7461536E73724B657931323334")};
// The maker's web service and online-chat page.
inline const Key ServiceHost{"ServiceHost", QStringLiteral("https://service.kelvora.com")};
inline const Key ChatPageUrl{"ChatPageUrl", QStringLiteral("https://service.kelvora.com/zenta/chat/")};

// The settings file's path.
QString filePath();

// The value stored under the key, or its default when absent.
QVariant read(const Key& key);
QString readString(const Key& key);
bool readBool(const Key& key);
// Writes one value and flushes the store.
void write(const Key& key, const QVariant& value);
// Flushes pending writes (every write already does).
void sync();
// Puts what is wrong with the store (if anything) into the status line again,
// after the error table was cleared.
void showStoreProblems();

} // namespace settings
