#include "ble/saved_ble_list_store.h"

#include "ble/saved_ble_list_text.h"
#include "settings/settings_store.h"

void readSavedBleList(BLEDeviceItemList& list)
{
    settings::UnreadablePieces unreadable;
    parseSavedBleList(settings::readString(settings::BLEDeviceList), list, &unreadable);
    settings::warnUnreadablePieces(settings::BLEDeviceList, unreadable);
}
