// The reader of the saved BLE list, as a hand-edited settings file may hold
// it, and the writer over what it kept.
#include "ble/saved_ble_list_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BLEDeviceItemList list;
    parseSavedBleList(fuzz::textOf(data, size), list);
    BLEDeviceItemList again;
    parseSavedBleList(formatSavedBleList(list), again);
    return 0;
}
