// What a link reports to the rest of Orvane: an orientation, a sensor to
// register, a device gone, a BLE sensor seen, connected or no longer being
// connected. The controller implements it and publishes itself as the current
// receiver at start; the links' threads call it from wherever they run.
#pragma once

#include <QString>
#include <cstdint>

#include "codec/protocol.h"
#include "platform/ble_central.h"

class SensorEvents {
public:
    virtual ~SensorEvents() = default;

    virtual void ScreenOrientationMessageHandler(std::uint8_t code, std::int64_t uid,
                                                 std::int32_t connectionType) = 0;
    virtual void CreateSensorDevice(const RegDeviceParam& param) = 0;
    virtual void OnDeviceRemoved(std::uint32_t instanceId, std::int64_t uid) = 0;
    virtual void HandleBLEDeviceReceived(const BlePeripheralPtr& peripheral) = 0;
    virtual void removeBLEConnectingRecord(const BlePeripheralPtr& peripheral) = 0;
    virtual void SetBleDeviceItemStatus(const QString& identifier, bool connected) = 0;
};

namespace process {
// Null before start and after the receiver goes; reports made then are dropped.
SensorEvents* sensorEvents();
void setSensorEvents(SensorEvents* events);
} // namespace process
