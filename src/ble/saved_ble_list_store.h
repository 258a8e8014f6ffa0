// The saved BLE list as the settings hold it, read by the discovery and the
// dialogs alike.
#pragma once

#include "ble/ble_device_item.h"

// Appends the stored items to list; a piece that cannot be read is said once.
void readSavedBleList(BLEDeviceItemList& list);
