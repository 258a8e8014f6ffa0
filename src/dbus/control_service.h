// The control interface on the session bus, beside the state view, for
// scripts: link a sensor, say how it is mounted, show a display's number on
// its monitor, tie a touch screen or a pen to a display. Calls from a connection of another Unix user are
// refused.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <cstdint>
#include <functional>

#include "core/input_map_result.h"

class ViewController;

class ControlService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kelvora.Orvane.Control")
public:
    static constexpr const char* interfaceName = "com.kelvora.Orvane.Control";
    static constexpr const char* objectPath = "/com/kelvora/Orvane/Control";
    // The errors a caller gets, each with a one-line message.
    static constexpr const char* errorUnknownSensor = "com.kelvora.Orvane.Error.UnknownSensor";
    static constexpr const char* errorUnknownDisplay = "com.kelvora.Orvane.Error.UnknownDisplay";
    static constexpr const char* errorBadAngle = "com.kelvora.Orvane.Error.BadAngle";
    static constexpr const char* errorNotShown = "com.kelvora.Orvane.Error.NotShown";
    static constexpr const char* errorUnknownInputDevice = "com.kelvora.Orvane.Error.UnknownInputDevice";
    static constexpr const char* errorNotSupported = "com.kelvora.Orvane.Error.NotSupported";
    static constexpr const char* errorAccessDenied = "com.kelvora.Orvane.Error.AccessDenied";

    // identify shows a display's number on its monitor (by display number);
    // false when it cannot.
    using IdentifyDisplay = std::function<bool(std::uint32_t displayNumber)>;
    ControlService(ViewController* controller, IdentifyDisplay identify, QObject* parent = nullptr);

    // Exports the interface on bus; false (logged) when the bus refuses.
    bool publish(QDBusConnection bus);

public slots:
    // display is the number its item shows (1, 2, ...).
    Q_SCRIPTABLE void Link(const QString& sensor, uint display);
    Q_SCRIPTABLE void SetMountingOffset(const QString& sensor, int degrees);
    // display 0: every display at once.
    Q_SCRIPTABLE void Identify(uint display);
    // device: its name as the desktop lists it (on X11 also its XInput id).
    Q_SCRIPTABLE void MapInput(const QString& device, uint display);
    Q_SCRIPTABLE void ClearInput(const QString& device);
    // Removes the sensor's stored link and frees its display; the sensor stays registered.
    Q_SCRIPTABLE void Unlink(const QString& sensor);
    // Keeps the display as it is (locked) or lets its sensor turn it again, at once;
    // display 0: every display (locking pauses turning, freeing frees them all).
    Q_SCRIPTABLE void SetLocked(uint display, bool locked);

private:
    // False, with the error sent, for a caller of another user.
    bool callerAllowed();
    // The display number for a shown number; false, with the error sent, when there is none.
    bool resolveDisplay(uint shown, std::uint32_t& number);
    // Sends the error for a mapping that was not made; true when it was.
    bool answerInputMapping(InputMapResult result, const QString& device, uint display);
    void identifyAll();

    ViewController* m_controller;
    IdentifyDisplay m_identify;
};
