// Input mapping on KDE Plasma (Wayland): KWin lists its input devices on the
// session bus (org.kde.KWin.InputDevice under /org/kde/KWin/InputDevice) and
// turns a device with the output its `outputName` names. Every call is
// asynchronous: a KWin that does not answer delays only the mapping.
#pragma once

#include <QDBusConnection>
#include <QMap>

#include "platform/input_mapper.h"

class KdeInputMapper : public InputMapper {
    Q_OBJECT
public:
    explicit KdeInputMapper(QDBusConnection bus = QDBusConnection::sessionBus());

    QString name() const override { return QStringLiteral("kde"); }
    // KWin's touch screens and tablet tools, as last read; id is the device's sysName.
    QList<InputDevice> devices() const override { return m_devices.values(); }
    void map(const InputDevice& device, const DisplayInfo& output) override;
    void clear(const InputDevice& device) override;

private slots:
    void deviceAdded(const QString& sysName);
    void deviceRemoved(const QString& sysName);

private:
    void readDevice(const QString& sysName);
    void setOutputName(const InputDevice& device, const QString& outputName);

    QDBusConnection m_bus;
    QMap<QString, InputDevice> m_devices; // by sysName
};
