// One BlueZ device (a Device1 object) as a BlePeripheral. The central keeps
// one per object path for the whole run and updates its name; any thread may
// read it.
#pragma once

#include "platform/ble_central.h"

#include <QMutex>
#include <QMutexLocker>

class BluezPeripheral final : public BlePeripheral {
public:
    BluezPeripheral(QString path, QString address) : m_path(std::move(path)), m_address(std::move(address)) {}

    QString identifier() const override { return m_address; }
    QString name() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_name;
    }
    void setName(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        m_name = name;
    }
    const QString& path() const { return m_path; }

private:
    const QString m_path;
    const QString m_address;
    mutable QMutex m_mutex;
    QString m_name;
};
