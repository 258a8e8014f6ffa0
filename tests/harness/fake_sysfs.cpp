#include "fake_sysfs.h"

#include <QDir>
#include <QFile>

FakeSysfs::FakeSysfs()
{
    if (!m_dir.isValid())
        return;
    QDir(root()).mkpath(QStringLiteral("sys/class/tty"));
    QDir(root()).mkpath(QStringLiteral("dev"));
}

QString FakeSysfs::ttyClassDirectory() const { return root() + QStringLiteral("/sys/class/tty"); }
QString FakeSysfs::deviceDirectory() const { return root() + QStringLiteral("/dev"); }

bool FakeSysfs::addSysfsEntry(const QString& kernelName, const QString& subsystem)
{
    const QString entry = ttyClassDirectory() + QLatin1Char('/') + kernelName;
    if (!QDir().mkpath(entry))
        return false;
    if (subsystem.isEmpty())
        return true;
    if (!QDir(root()).mkpath(QStringLiteral("sys/bus/") + subsystem))
        return false;
    if (!QDir().mkpath(entry + QStringLiteral("/device")))
        return false;
    // Relative, as in the kernel's tree: device/subsystem -> ../../../../bus/<subsystem>
    return QFile::link(QStringLiteral("../../../../bus/") + subsystem,
                       entry + QStringLiteral("/device/subsystem"));
}

bool FakeSysfs::addDeviceNode(const QString& kernelName, const QString& target)
{
    return QFile::link(target, deviceDirectory() + QLatin1Char('/') + kernelName);
}

bool FakeSysfs::addBrokenDeviceNode(const QString& kernelName)
{
    QFile node(deviceDirectory() + QLatin1Char('/') + kernelName);
    return node.open(QIODevice::WriteOnly);
}

bool FakeSysfs::plug(const QString& kernelName, const QString& subsystem, const QString& target)
{
    return addSysfsEntry(kernelName, subsystem) && addDeviceNode(kernelName, target);
}

bool FakeSysfs::unplug(const QString& kernelName)
{
    const bool node = QFile::remove(deviceDirectory() + QLatin1Char('/') + kernelName);
    const bool entry = QDir(ttyClassDirectory() + QLatin1Char('/') + kernelName).removeRecursively();
    return node && entry;
}
