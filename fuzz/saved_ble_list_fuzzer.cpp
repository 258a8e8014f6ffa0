// The reader of the saved BLE list, as a hand-edited settings file may hold
// it. What it keeps, once written, reads back as written: the stored text does
// not drift from one write to the next.
#include "ble/saved_ble_list_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BLEDeviceItemList edited;
    parseSavedBleList(fuzz::textOf(data, size), edited);
    BLEDeviceItemList written;
    parseSavedBleList(formatSavedBleList(edited), written);
    BLEDeviceItemList again;
    parseSavedBleList(formatSavedBleList(written), again);
    fuzz::check(again == written);
    return 0;
}
