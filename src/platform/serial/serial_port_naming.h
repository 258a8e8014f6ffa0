// How a tty from sysfs is named and whether it is a serial port at all.
#pragma once

#include <QString>

namespace serial_naming {

// The name Orvane shows and tests for a tty: "usbserial-<kernel name>" for a
// port of the kernel's USB-serial bus, the kernel name for any other.
QString portName(const QString& kernelName, const QString& deviceSubsystem);

// Whether a tty whose device sits on `deviceSubsystem` is a port worth listing:
// it needs a device, and the 8250 driver's placeholder ports on the platform
// bus are left out.
bool isListedPort(const QString& deviceSubsystem);

} // namespace serial_naming
