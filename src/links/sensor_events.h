// What a link reports to the rest of Orvane: an orientation, a sensor to
// register, a device gone, a BLE sensor seen, connected or no longer being
// connected. The controller implements it and publishes itself as the current
// receiver at start; the links' threads call it from wherever they run, always
// through withSensorEvents, so that the receiver can go while they run.
#pragma once

#include <QString>
#include <cstdint>

#include "codec/protocol.h"
#include "platform/ble_central.h"
#include "platform/guarded_target.h"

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
GuardedTarget<SensorEvents*>& sensorEventsTarget();

// Runs report(receiver) on the current receiver; before start and after the
// receiver goes there is none, and reports made then are dropped.
template <typename Report> bool withSensorEvents(Report&& report)
{
    return sensorEventsTarget().call([&report](SensorEvents* events) { report(*events); });
}

// Null withdraws the receiver. Returns once no link's thread is inside the one
// it replaces and none can enter it: the old receiver may then be destroyed.
void setSensorEvents(SensorEvents* events);
} // namespace process
