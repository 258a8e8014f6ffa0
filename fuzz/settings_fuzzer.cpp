// The settings reader and its repair of a hand-edited or damaged file: the
// input is the file. Every setting reads the same before and after the file
// is repaired and written anew.
#include <QDir>
#include <QFile>
#include <QVariant>

#include "fuzz_support.h"
#include "settings/settings_store.h"

namespace {

const settings::Key* const kKeys[] = {
    &settings::SensorDisplayMapList,
    &settings::SensorMountingOffsetList,
    &settings::BLEDeviceList,
    &settings::AutoRun,
    &settings::MinMe,
    &settings::DisableSensor,
    &settings::DeviceKey,
    &settings::ServiceHost,
    &settings::ChatPageUrl,
};

QList<QVariant> readAll()
{
    QList<QVariant> values;
    for (const settings::Key* key : kKeys)
        values.append(settings::read(*key));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QDir folder(fuzz::settingsFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
    QFile file(folder.filePath(QStringLiteral("Orvane.conf")));
    fuzz::check(file.open(QIODevice::WriteOnly));
    file.write(fuzz::bytesOf(data, size));
    file.close();

    const QList<QVariant> first = readAll();
    fuzz::check(readAll() == first);
    return 0;
}
