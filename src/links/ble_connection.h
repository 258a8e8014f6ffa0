// One BLE sensor link: the sensor's protocol context, a send queue whose send
// thread writes each packet as one write without response to the sensor's
// data characteristic, and a control thread that asks for the device
// information every 5 s during the first 20 s. The BLE central feeds it the
// bytes of every notification and ends it (MyExit) when the sensor disconnects.
//
// Make it with create(): its two threads share its ownership, so a link lives
// until both have ended, whoever drops it first. The central it writes through
// must outlive its threads.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "codec/protocol.h"
#include "links/link_clock.h"
#include "links/link_threads.h"
#include "links/send_queue.h"
#include "platform/ble_central.h"

class BLEConnection : public std::enable_shared_from_this<BLEConnection> {
public:
    static constexpr std::uint64_t kControlPeriodMs = kLinkControlPeriodMs;
    static constexpr std::uint64_t kDeviceInfoTimeoutMs = kLinkDeviceInfoTimeoutMs;

    explicit BLEConnection(BleCentral* central, std::shared_ptr<LinkClock> clock = {});
    ~BLEConnection();
    BLEConnection(const BLEConnection&) = delete;
    BLEConnection& operator=(const BLEConnection&) = delete;

    static std::shared_ptr<BLEConnection> create(BleCentral* central,
                                                 std::shared_ptr<LinkClock> clock = {});

    // Makes the context (with the instance counter's value, not advancing it)
    // and starts both threads. Called again for a link used again after MyExit.
    void MyIni();
    // The bytes of one notification, of any length; the callbacks run inside. "centralQueue".
    void CacheRecvData(const QByteArray& data);
    void GetDeviceInfoRequest();
    // Queues the start byte and the frame as one packet for the send thread.
    void sendData(const QByteArray& frame);

    std::uint32_t GetDeviceIntanceID() const;
    std::uint8_t GetEdtion() const;
    std::uint16_t GetFunctions() const;
    std::int64_t GetUid() const;
    // The peripheral's identifier; empty before the central has set it.
    QString GetBleUUID() const;

    // After a disconnect: marks the saved sensor not connected, removes the
    // sensor and stops both threads. The context, peripheral and characteristic stay.
    void MyExit();

    void startControlThread();
    void stopControlThread();
    void startSendThread();
    void stopSendThread();

    bool deviceInfoGetOK() const { return m_deviceInfoGetOK.load(); }
    void setDeviceInfoGetOK(bool value) { m_deviceInfoGetOK.store(value); }
    BlePeripheralPtr myPeripheral() const { return m_myPeripheral.load(); }
    void setMyPeripheral(const BlePeripheralPtr& peripheral) { m_myPeripheral.store(peripheral); }
    // Null until the central has found the data characteristic.
    std::shared_ptr<const BleCharacteristic> mBCharacteristic() const
    {
        return m_mBCharacteristic.load();
    }
    void setMBCharacteristic(const BleCharacteristic& characteristic);

    // MyExit ran (and MyIni not since): the threads end or have ended.
    bool stopping() const { return m_stopFlg.load(); }
    // A link that is to serve a new connection needs MyIni first: it ended, or
    // its window passed without the device information, so it asks no more.
    bool needsMyIni() const;

private:
    // Each MyIni starts a new run; a thread of an earlier run ends on its next look.
    void myControlThread(std::uint32_t run);
    void sendThread(std::uint32_t run);
    bool stoppedFor(std::uint32_t run) const { return m_stopFlg.load() || m_run.load() != run; }
    void clearConnectingRecord() const;

    BleCentral* const m_central;
    std::unique_ptr<DataComingProcess_Param_> m_pReceiveProcess_Param;
    std::thread m_myControlThread;
    std::thread m_mySendThread;
    std::atomic<bool> m_stopFlg{false};
    std::atomic<std::uint32_t> m_run{0};
    SendQueue m_sendQueue; // sendDataLock and cachedSendDataArray
    std::atomic<std::uint64_t> begingTimte{0};
    std::atomic<bool> m_deviceInfoGetOK{false};
    std::atomic<BlePeripheralPtr> m_myPeripheral;
    std::atomic<std::shared_ptr<const BleCharacteristic>> m_mBCharacteristic;
    std::shared_ptr<LinkClock> m_clock;
};
