#include "settings/settings_store.h"

#include <QSettings>

namespace settings {
namespace {
QSettings open() { return QSettings(QStringLiteral("Kelvora"), QStringLiteral("Orvane")); }
} // namespace

QVariant read(const Key& key)
{
    const QSettings store = open();
    return store.value(QLatin1String(key.name), key.defaultValue);
}

QString readString(const Key& key) { return read(key).toString(); }

bool readBool(const Key& key) { return read(key).toBool(); }

void write(const Key& key, const QVariant& value)
{
    QSettings store = open();
    store.setValue(QLatin1String(key.name), value);
    store.sync();
}

void sync()
{
    QSettings store = open();
    store.sync();
}

} // namespace settings
