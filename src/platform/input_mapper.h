// The desktop's way to tie an absolute input device (a touch screen, a tablet,
// a pen) to one output, so that touching or drawing on a monitor lands on that
// monitor, turned as the monitor is. One backend per desktop: X11 sets the
// device's transformation matrix, GNOME and KDE are told the output and turn
// the input with it themselves; elsewhere nothing takes a mapping.
//
// Main thread. Nothing here waits on a server: map() and clear() return at
// once and say what became of them in the log.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "platform/display_backend.h"

struct InputDevice {
    QString name; // as the desktop names it: the key a mapping is stored under
    QString id; // the backend's own handle (an XInput id, "VID:PID", an object path)
    bool absolute = false; // a touch screen, a tablet or a pen: the menu lists these
    bool tablet = false; // a tablet or a pen rather than a touch screen
};

class InputMapper : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString name() const = 0;
    // False where the desktop takes no such mapping.
    virtual bool takesMappings() const { return true; }
    // The input devices as last read (for X11 every pointer device, for the others
    // the absolute ones). Never waits on a server.
    virtual QList<InputDevice> devices() const = 0;
    // Ties the device to the output as it stands now (its place, size and turn).
    virtual void map(const InputDevice& device, const DisplayInfo& output) = 0;
    // Unties the device: it covers the whole desktop again.
    virtual void clear(const InputDevice& device) = 0;

signals:
    // A device came or went, or the list was first read.
    void devicesChanged();
};

// The device a user or a script names: by its name first, then by the backend's handle.
inline std::optional<InputDevice> findInputDevice(const QList<InputDevice>& devices, const QString& nameOrId)
{
    for (const InputDevice& device : devices)
        if (device.name == nameOrId)
            return device;
    for (const InputDevice& device : devices)
        if (!device.id.isEmpty() && device.id == nameOrId)
            return device;
    return std::nullopt;
}
