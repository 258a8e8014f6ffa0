// The X11 input mapper's own XCB connection: reads the pointer devices (again
// at every XInput hierarchy change) and sets a device's transformation matrix
// from its output's CRTC. Lives on the mapper's thread after start().
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/input_mapper.h"

struct xcb_connection_t;
class QSocketNotifier;

class X11InputConnection : public QObject {
public:
    // devicesRead runs on the connection's thread with the devices as read now.
    X11InputConnection(QByteArray displayName, std::function<void(const QList<InputDevice>&)> devicesRead);
    ~X11InputConnection() override;

    // Connection's thread, from here on.
    void start();
    // The matrix that covers the output named connector (a RandR output name); the
    // identity when connector is empty.
    void apply(const InputDevice& device, const QString& connector);

private:
    void readEvents();
    void readDevices();
    bool broken();

    QByteArray m_displayName;
    std::function<void(const QList<InputDevice>&)> m_devicesRead;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_matrixAtom = 0;
    std::uint32_t m_floatAtom = 0;
    std::uint8_t m_inputOpcode = 0;
    bool m_lostSaid = false;
    QSocketNotifier* m_notifier = nullptr;
};
