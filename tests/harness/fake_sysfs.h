// A small sysfs-like tree in a temporary directory: sys/class/tty/<name> with
// its device's subsystem link, and dev/<name> as a symlink to a real tty (a
// pseudo-terminal). Point ORVANE_SYSFS_ROOT and ORVANE_DEV_ROOT at root().
#pragma once

#include <QString>
#include <QTemporaryDir>

class FakeSysfs {
public:
    FakeSysfs();

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString ttyClassDirectory() const;
    QString deviceDirectory() const;

    // The sysfs entry of a tty whose device is on `subsystem` ("usb-serial",
    // "usb", "platform"; empty: no device at all, as a virtual console).
    bool addSysfsEntry(const QString& kernelName, const QString& subsystem);
    // dev/<name> as a symlink to `target`.
    bool addDeviceNode(const QString& kernelName, const QString& target);
    // dev/<name> as a plain file: a node that is no tty and cannot be opened as one.
    bool addBrokenDeviceNode(const QString& kernelName);
    // Both of the above, in the kernel's order (sysfs entry first).
    bool plug(const QString& kernelName, const QString& subsystem, const QString& target);
    // The reverse: node first, then the sysfs entry.
    bool unplug(const QString& kernelName);

private:
    QTemporaryDir m_dir;
};
