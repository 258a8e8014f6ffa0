// One BLE sensor link: the link core (context, send queue, both threads)
// writing each packet as one write without response to the sensor's data
// characteristic. The BLE central feeds it the bytes of every notification
// and ends it (MyExit) when the sensor disconnects; once the window has passed
// without the device information, the link keeps running and clears the
// controller's connecting record at every wake.
//
// The central it writes through must outlive its threads.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "links/link_core.h"
#include "platform/ble_central.h"

class BLEConnection final : public LinkCore {
public:
    explicit BLEConnection(BleCentral* central, std::shared_ptr<LinkClock> clock = {});
    static std::shared_ptr<BLEConnection> create(BleCentral* central, std::shared_ptr<LinkClock> clock = {});

    // The peripheral's identifier; empty before the central has set it.
    QString GetBleUUID() const;

    // After a disconnect: marks the saved sensor not connected, removes the
    // sensor and stops both threads. The context, peripheral and characteristic stay.
    void MyExit();

    BlePeripheralPtr myPeripheral() const { return m_myPeripheral.load(); }
    void setMyPeripheral(const BlePeripheralPtr& peripheral) { m_myPeripheral.store(peripheral); }
    // Null until the central has found the data characteristic.
    std::shared_ptr<const BleCharacteristic> mBCharacteristic() const { return m_mBCharacteristic.load(); }
    void setMBCharacteristic(const BleCharacteristic& characteristic);

private:
    void writePacket(const QByteArray& packet) override;
    // The link keeps running; the controller may try to connect again.
    void windowPassed(std::uint64_t) override { clearConnectingRecord(); }
    void controlThreadEnded() override { clearConnectingRecord(); }
    void describeSensor(RegDeviceParam& param) override;
    void sensorRegistered() override { clearConnectingRecord(); }
    QString linkName() const override;
    const QLoggingCategory& logCategory() const override;
    void clearConnectingRecord() const;

    BleCentral* const m_central;
    std::atomic<BlePeripheralPtr> m_myPeripheral;
    std::atomic<std::shared_ptr<const BleCharacteristic>> m_mBCharacteristic;
};
