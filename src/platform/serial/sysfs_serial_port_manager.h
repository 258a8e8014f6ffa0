// Lists the serial ports from sysfs and sees them come and go by watching the
// device directory (inotify), so it needs no udev daemon.
//
// ORVANE_SYSFS_ROOT and ORVANE_DEV_ROOT (default "/") are the roots under which
// sys/class/tty and dev are looked for.
#pragma once

#include <QFileSystemWatcher>
#include <QMap>
#include <QTimer>

#include "platform/serial_port.h"

class SysfsSerialPortManager final : public SerialPortManager {
    Q_OBJECT
public:
    explicit SysfsSerialPortManager(QObject* parent = nullptr);
    ~SysfsSerialPortManager() override;

    // The ports present now, in the order of their kernel names.
    QList<SerialPortPtr> availablePorts() override;

    // Looks at sysfs and the device directory again and reports what changed.
    void rescan();

    QString ttyClassDirectory() const { return m_classDir; }
    QString deviceDirectory() const { return m_devDir; }

private:
    struct Found {
        QString name;
        QString devicePath;
    };
    QMap<QString, Found> scan() const; // kernel name -> port

    QString m_classDir;
    QString m_devDir;
    QMap<QString, SerialPortPtr> m_ports; // kernel name -> the port object
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
