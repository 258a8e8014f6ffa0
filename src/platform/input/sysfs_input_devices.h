// The touch screens and tablets (pens, pen displays) the kernel lists under
// sys/class/input, read without root: each input device's name, USB vendor and
// product, its direct-input property and its absolute axes and pen tool.
// ORVANE_SYSFS_ROOT (default "/") is the root the tree is read under.
#pragma once

#include <QList>
#include <QString>

#include "platform/input_mapper.h"

namespace sysfs_input {

// id is "vvvv:pppp" (lower-case hexadecimal, as the kernel writes it); devices
// without a four-digit vendor and product are left out.
QList<InputDevice> absoluteDevices();

// A kernel capability bitmap ("1 0 3", most significant word first) holds bit.
bool bitmapHas(const QString& bitmap, int bit);

} // namespace sysfs_input
