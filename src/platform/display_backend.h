// A session's display-configuration API: lists the monitors, turns one, and
// says when the configuration changed.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <cstdint>

struct DisplayInfo {
    std::uint32_t number = 0; // stable 32-bit value from the monitor's EDID identity
    QString connector;        // e.g. "Meta-0", "HDMI-1"
    QString vendor;
    QString product;
    QString serial;
    QRect geometry; // logical position and size
    int angle = 0;  // current clockwise turn of the monitor: 0, 90, 180, 270
    bool primary = false;
};

class DisplayBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DisplayBackend() override = default;

    virtual QString name() const = 0;
    // False for a stand-in where the session has no way to turn displays.
    virtual bool usable() const { return true; }
    // Monitors in the platform's order. May be called from any thread.
    virtual QList<DisplayInfo> screens() = 0;
    // Turns the monitor to the clockwise angle (0, 90, 180, 270). 0 means done;
    // any other value is a failure. May be called from any thread.
    virtual int rotate(std::uint32_t number, int angle) = 0;

signals:
    // The set of monitors or their configuration changed (delivered on the main thread).
    void screensChanged();
};
