// The objects each BLE dialog publishes in gBLEDeviceManagerVC and
// gAddBLEDeviceVC. A reader on "centralQueue" holds one for its call; the
// dialog itself is reached only on the main thread, where a closed one is
// seen as gone.
#pragma once

#include <QPointer>
#include <memory>
#include <mutex>
#include <utility>

#include "ble/ble_device_item.h"
#include "ble/ble_dialog_hooks.h"

class AddBLEDeviceViewController;
class BLEDeviceManagerViewController;

class DeviceManagerDialogHook final : public BleDeviceManagerHook,
                                      public std::enable_shared_from_this<DeviceManagerDialogHook> {
public:
    explicit DeviceManagerDialogHook(BLEDeviceManagerViewController* dialog);
    // "centralQueue": posts the label's refresh to the main thread.
    void localBluetoothDeviceOpenNotify(bool open) override;
    // Main thread only.
    BLEDeviceManagerViewController* dialog() const;

private:
    QPointer<BLEDeviceManagerViewController> m_dialog;
};

// The add-device dialog's rows: appended on "centralQueue", read on the main
// thread, always under the list's own lock.
struct AddDeviceRows {
    std::mutex pBleListAccLock;
    BLEDeviceItemList bleDeviceDataArray;
};

class AddDeviceDialogHook final : public AddBleDeviceHook,
                                  public std::enable_shared_from_this<AddDeviceDialogHook> {
public:
    AddDeviceDialogHook(AddBLEDeviceViewController* dialog, std::shared_ptr<AddDeviceRows> rows);
    // "centralQueue": a sensor that is not saved; listed once, by its identifier.
    void HandleBLEDeviceReceived(const BlePeripheralPtr& peripheral) override;
    AddBLEDeviceViewController* dialog() const;

private:
    QPointer<AddBLEDeviceViewController> m_dialog;
    std::shared_ptr<AddDeviceRows> m_rows;
};
