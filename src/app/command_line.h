// Orvane's command line: what the user asked for, read before any window
// exists, so that --help, --version and --status work without a display.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action {
        Run, // start Orvane (file arguments are accepted and ignored)
        Help, // print the help and exit 0
        Version, // print the version and exit 0
        Status, // print what a running Orvane sees
        Watch, // print what happens in the running Orvane until interrupted
        Control, // ask the running Orvane to link, unlink, mount, identify, lock or tie an input device
        Refused, // a bad command line: print error and exit 2
    };
    Action action = Action::Run;
    bool verbose = false; // debug lines on
    bool json = false; // --status or --watch as JSON
    bool atLogin = false; // started at login (by the helper or Orvane's autostart entry)
    QString error; // for Refused: one line
    QString helpText; // for Help
    // For Control: the control interface's method and its arguments.
    QString controlMethod; // "Link", "SetMountingOffset", "Identify", "MapInput", "ClearInput", "SetLocked"
                           // or "Unlink"
    QString controlSensor; // Link, SetMountingOffset, Unlink
    QString controlInputDevice; // MapInput, ClearInput
    // the display (Link, MapInput; Identify, SetLocked: 0 all) or the degrees (SetMountingOffset)
    int controlNumber = 0;
    bool controlLocked = false; // SetLocked: lock (true) or free
};

// Reads the arguments (the program's name first). Needs no application object;
// with one and its translators installed, the help is in the user's language.
CommandLine parseCommandLine(const QStringList& arguments);

// The exit status for a refused command line.
inline constexpr int kCommandLineRefused = 2;

// Turns the debug lines of Orvane's categories on or off; QT_LOGGING_RULES
// still has the last word.
void applyLogVerbosity(bool verbose);
