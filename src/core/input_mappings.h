// Which input devices (touch screens, tablets, pens) belong to which display,
// by the device's name and the display's stable number. Stored under its own
// key as a list of "display:device" items, written whole; entries of displays
// and devices that are not attached now are kept. Any thread: read once from
// the store, then from memory.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace input_mappings {

// device name -> display number
using Map = QMap<QString, std::uint32_t>;

Map all();
// The devices of one display, in name order.
QStringList devicesOf(std::uint32_t displayNumber);
// Ties the device to the display (a device belongs to one display at most).
void set(const QString& device, std::uint32_t displayNumber);
// False when the device had no display.
bool remove(const QString& device);

// The stored form, both ways; items that cannot be read are left out.
Map parse(const QStringList& stored);
QStringList format(const Map& map);

// Reads the store again at the next use (the settings file changed under us).
void forgetCached();

} // namespace input_mappings
