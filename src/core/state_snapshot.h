// What Orvane sees at one moment: its sensors and displays, as the state view
// publishes them (core/state_snapshot_maps.h) and `orvane --status` prints them
// (core/state_snapshot_text.h).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class DisplayBackend;
class ViewController;

struct SensorState {
    QString id; // the sensor ID string
    QString connection; // "serial" or "ble"
    int orientation = -1; // clockwise angle the sensor reports; -1 before its first report
    int display = 0; // the linked display's place in the window (from 1); 0: unlinked
    int mounting = 0; // how it is mounted on its monitor, degrees clockwise

    bool operator==(const SensorState&) const = default;
};

struct DisplayState {
    int index = 0; // place in the window, from 1
    std::uint32_t number = 0; // the display number (stable, from the monitor's identity)
    QString connector;
    int width = 0; // logical size
    int height = 0;
    int angle = 0; // current clockwise turn
    QString sensor; // the linked sensor's ID string; empty: none
    QStringList inputs; // the input devices tied to it, by name
    bool locked = false; // kept as it is: locked on its own, or turning is paused

    bool operator==(const DisplayState&) const = default;
};

struct StateSnapshot {
    QList<SensorState> sensors;
    QList<DisplayState> displays;
    bool paused = false; // no display turns

    bool operator==(const StateSnapshot&) const = default;
};

// Reads the controller's tables (under its table lock) and, for connector, size
// and angle, the display backend (may be null). Main thread.
StateSnapshot takeStateSnapshot(ViewController& controller, DisplayBackend* backend);
