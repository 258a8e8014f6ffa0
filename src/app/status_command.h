// `orvane --status [--json]`: asks the running Orvane over the session bus
// what it sees and prints it. Needs a QCoreApplication.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

// The session bus when an Orvane runs on it; else nothing, and why (for the user).
std::optional<QDBusConnection> runningOrvaneBus(QString& why);

// Prints the table (or JSON) to stdout and returns 0; when no Orvane runs (or
// it does not answer) says so on stderr and returns 1.
int printRunningState(bool json);
