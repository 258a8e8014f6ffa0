// Input mapping on X11: an absolute device's "Coordinate Transformation Matrix"
// (XInput 2) made to cover one RandR output, turned as it is. XCB waits for the
// server on every reply, so the connection lives on a thread of its own: a
// stopped server holds that thread, never the main thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>
#include <mutex>

#include "platform/input_mapper.h"

class QThread;
class X11InputConnection;

class X11InputMapper : public InputMapper {
    Q_OBJECT
public:
    // Connects to the X server (DISPLAY when the name is empty) on the connection's
    // thread; the devices are read there and come with devicesChanged().
    explicit X11InputMapper(const QByteArray& displayName = QByteArray());
    ~X11InputMapper() override;

    QString name() const override { return QStringLiteral("x11"); }
    // Every pointer device (an XInput slave or floating one), named as `xinput list` names it.
    QList<InputDevice> devices() const override;
    void map(const InputDevice& device, const DisplayInfo& output) override;
    void clear(const InputDevice& device) override;

private:
    void takeDevices(const QList<InputDevice>& devices); // main thread

    // Whom the connection's thread tells of devices; cleared when the mapper goes.
    struct Target {
        std::mutex lock;
        X11InputMapper* mapper = nullptr;
    };

    QThread* m_thread;
    std::shared_ptr<Target> m_target;
    X11InputConnection* m_connection; // lives on m_thread
    mutable std::mutex m_devicesLock;
    QList<InputDevice> m_devices;
};
