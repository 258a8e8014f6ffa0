/*
 * Finds touch screens and pen devices by reading the capability bitmaps sysfs gives for each input
 * device. A device has to pass four tests: absolute axes, a pen or a direct surface, a usable
 * vendor and product, and a name; failing one drops it without a message. Nothing is cached, so
 * each call reads the files anew.
 */
#include "platform/input/sysfs_input_devices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace sysfs_input {

namespace {

// linux/input-event-codes.h
constexpr int kPropDirect = 0x01;
constexpr int kAbsX = 0x00;
constexpr int kAbsY = 0x01;
constexpr int kAbsMtPositionX = 0x35;
constexpr int kBtnToolPen = 0x140;
constexpr int kBtnStylus = 0x14b;

// The variable stands in for "/", so sys/class/input is looked for below it.
QString root()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVANE_SYSFS_ROOT");
    return fromEnvironment.isEmpty() ? QStringLiteral("/") : fromEnvironment;
}

// A file that cannot be opened reads as empty text, which has no bit set and is no USB id.
QString readLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

bool isUsbId(const QString& text)
{
    static const QRegularExpression hex4(QStringLiteral("^[0-9a-f]{4}$"));
    return hex4.match(text).hasMatch();
}

} // namespace

// The words are read as hexadecimal, 64 bits each, the highest first, hence the count from the
// end: bit 0x14b is 331, which is bit 11 of the sixth word from the right. A bit beyond the words
// given counts as not set.
bool bitmapHas(const QString& bitmap, int bit)
{
    const QStringList words = bitmap.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype index = bit / 64;
    if (bit < 0 || index >= words.size())
        return false;
    bool ok = false;
    const qulonglong word = words.at(words.size() - 1 - index).toULongLong(&ok, 16);
    return ok && (word >> (bit % 64)) & 1;
}

QList<InputDevice> absoluteDevices()
{
    const QDir classDir(QDir(root()).filePath(QStringLiteral("sys/class/input")));
    QList<InputDevice> devices;
    for (const QString& entry :
         classDir.entryList({QStringLiteral("input*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString dir = classDir.filePath(entry);
        const QString abs = readLine(dir + QStringLiteral("/capabilities/abs"));
        if (!(bitmapHas(abs, kAbsX) && bitmapHas(abs, kAbsY)) && !bitmapHas(abs, kAbsMtPositionX))
            continue;
        const QString keys = readLine(dir + QStringLiteral("/capabilities/key"));
        const bool pen = bitmapHas(keys, kBtnToolPen) || bitmapHas(keys, kBtnStylus);
        const bool direct = bitmapHas(readLine(dir + QStringLiteral("/properties")), kPropDirect);
        // A touchpad has absolute axes too, but moves the pointer where it is.
        if (!pen && !direct)
            continue;
        const QString vendor = readLine(dir + QStringLiteral("/id/vendor")).toLower();
        const QString product = readLine(dir + QStringLiteral("/id/product")).toLower();
        if (!isUsbId(vendor) || !isUsbId(product))
            continue;
        InputDevice device;
        device.name = readLine(dir + QStringLiteral("/name"));
        // Two devices of the same vendor and product are both listed, with the same id.
        device.id = vendor + QLatin1Char(':') + product;
        device.absolute = true;
        device.tablet = pen;
        if (!device.name.isEmpty())
            devices << device;
    }
    return devices;
}

} // namespace sysfs_input
