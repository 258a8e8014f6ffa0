// What the BLE code on "centralQueue" may ask of the two BLE dialogs while they
// are open. The dialogs are widgets; the logic sees them only through these
// hooks, published atomically: a reader holds the dialog alive for its call.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ble_central.h"

// The device-manager dialog, as the central sees it.
class BleDeviceManagerHook {
public:
    virtual ~BleDeviceManagerHook() = default;
    // The radio's power changed; called on "centralQueue", the dialog posts its own work.
    virtual void localBluetoothDeviceOpenNotify(bool open) = 0;
};

// The add-device dialog, as the discovery handler sees it.
class AddBleDeviceHook {
public:
    virtual ~AddBleDeviceHook() = default;
    // An advertisement of a sensor that is not saved; called on "centralQueue".
    virtual void HandleBLEDeviceReceived(const BlePeripheralPtr& peripheral) = 0;
};

// Set by each dialog when it loads, cleared when it goes; null while it is closed.
inline std::atomic<std::shared_ptr<BleDeviceManagerHook>> gBLEDeviceManagerVC;
inline std::atomic<std::shared_ptr<AddBleDeviceHook>> gAddBLEDeviceVC;

// The radio is powered on; written on "centralQueue", read by the dialogs.
inline std::atomic<bool> gLocalBluetoothOpen{false};

// The central's last power report (BleCentral's states), so that the dialogs
// can say why Bluetooth cannot be used; written on "centralQueue".
inline constexpr int kBluetoothStateNotReported = -1;
inline std::atomic<int> gLocalBluetoothState{kBluetoothStateNotReported};
