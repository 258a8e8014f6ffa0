// Lists the serial ports from sysfs and sees them come and go by watching the
// device directory (inotify), so it needs no udev daemon.
//
// ORVANE_SYSFS_ROOT and ORVANE_DEV_ROOT (default "/") are the roots under which
// sys/class/tty and dev are looked for; a relative root is taken from the
// working directory at start.
#pragma once

#include <QFileSystemWatcher>
#include <QMap>
#include <QTimer>
#include <sys/types.h>

#include "platform/serial_port.h"

class TtySerialPort;

class SysfsSerialPortManager final : public SerialPortManager {
    Q_OBJECT
public:
    // The longest a change waits before it is reported: changes come in bursts
    // (a node, then its permissions), but a burst must not hold reports back.
    static constexpr int kSettleMs = 150;

    explicit SysfsSerialPortManager(QObject* parent = nullptr);
    ~SysfsSerialPortManager() override;

    // The ports present now, in the order of their kernel names.
    QList<SerialPortPtr> availablePorts() override;

    // Looks at sysfs and the device directory again and reports what changed:
    // first the removal notice, then each removed port's removal and closure,
    // then the closure of ports that hung up while their node stayed, then the
    // arrivals (a hung-up port whose node stayed arrives again as a new port).
    void rescan();

    QString ttyClassDirectory() const { return m_classDir; }
    QString deviceDirectory() const { return m_devDir; }

private:
    // What tells one plugged device from the next under the same kernel name.
    struct Identity {
        dev_t rdev = 0; // the node's device number
        ino_t nodeInode = 0; // the node itself (a new node on every plug)
        ino_t targetInode = 0; // what the node leads to
        QString sysfsDevice; // the sysfs device the tty belongs to
        bool operator==(const Identity&) const = default;
    };
    struct Found {
        QString name;
        QString devicePath;
        Identity identity;
    };
    QMap<QString, Found> scan() const; // kernel name -> port
    SerialPortPtr makePort(const Found& found);
    void scheduleRescan();

    QString m_classDir;
    QString m_devDir;
    struct Entry {
        SerialPortPtr port;
        Identity identity;
    };
    QMap<QString, Entry> m_ports; // kernel name -> the port object
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
