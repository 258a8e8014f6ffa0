// The stored form of the saved BLE sensors: "identifier=name" entries joined
// by "#", the empty string for an empty list.
#pragma once

#include <QString>

#include "ble/ble_device_item.h"
#include "settings/stored_list_warnings.h"

// Appends the well-formed entries of text to list, in stored order: the text
// loses the blanks and line ends before it and the line ends after it (blanks
// there are the last name's), is split at every "#" (empty pieces included),
// and each piece that splits at "=" into exactly two fields becomes an item,
// its fields taken as they are. Another piece (no "=", more than one) is left
// out and added to unreadable when given; an empty piece falls out silently.
void parseSavedBleList(const QString& text, BLEDeviceItemList& list,
                       settings::UnreadablePieces* unreadable = nullptr);

// The list in the stored form. A name is outside input (a device advertises
// it), so each "#" and "=" in it is written as "_": read back, a name can then
// never split into entries of its own.
QString formatSavedBleList(const BLEDeviceItemList& list);
