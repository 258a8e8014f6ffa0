// One serial sensor link: the sensor's protocol context, a send queue with its
// send thread, and a control thread that asks for the device information every
// 5 s until it arrives and gives up after 20 s of silence.
//
// Make it with std::make_shared (or create()): its two threads share its
// ownership, so a link lives until both have ended, whoever drops it first.
#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "codec/protocol.h"
#include "links/link_clock.h"
#include "links/link_threads.h"
#include "links/send_queue.h"
#include "platform/serial_port.h"

class CommClass : public std::enable_shared_from_this<CommClass> {
public:
    // How often the control thread wakes, and how long it keeps asking.
    static constexpr std::uint64_t kControlPeriodMs = kLinkControlPeriodMs;
    static constexpr std::uint64_t kDeviceInfoTimeoutMs = kLinkDeviceInfoTimeoutMs;

    explicit CommClass(std::shared_ptr<LinkClock> clock = {});
    ~CommClass();
    CommClass(const CommClass&) = delete;
    CommClass& operator=(const CommClass&) = delete;

    static std::shared_ptr<CommClass> create(std::shared_ptr<LinkClock> clock = {});

    // Makes the context (with the next instance ID) and starts both threads.
    void MyIni();
    // A chunk of received bytes, of any length; the callbacks run inside. Main thread.
    void CacheRecvData(const QByteArray& data);
    void GetDeviceInfoRequest();
    // Queues the start byte and the frame as one block for the send thread.
    void sendData(const QByteArray& frame);

    std::uint32_t GetDeviceIntanceID() const;
    std::uint8_t GetEdtion() const;
    std::uint16_t GetFunctions() const;
    std::int64_t GetUid() const;

    // Reports the removal, stops both threads, drops queued blocks and closes the port.
    void MyExit();

    void startControlThread();
    void stopControlThread();
    void startSendThread();
    void stopSendThread();

    bool deviceInfoGetOK() const { return m_deviceInfoGetOK.load(); }
    void setDeviceInfoGetOK(bool value) { m_deviceInfoGetOK.store(value); }
    SerialPortPtr serialPort() const;
    void setSerialPort(const SerialPortPtr& port);

    // Called on the control thread after the link gave up on a silent sensor and
    // asked its port to close: a port that never opened reports no closure, and
    // its owner still has to tear the link down.
    void setTimedOutHandler(std::function<void()> handler);

    bool stopping() const { return m_stopFlg.load(); }

private:
    void myControlThread();
    void sendThread();

    std::unique_ptr<DataComingProcess_Param_> m_pReceiveProcess_Param;
    std::thread m_myControlThread;
    std::thread m_mySendThread;
    std::atomic<bool> m_stopFlg{false};
    SendQueue m_sendQueue;
    std::uint64_t begingTimte = 0;
    std::atomic<bool> m_deviceInfoGetOK{false};

    mutable std::mutex m_portLock; // serialPort and the time-out handler
    SerialPortPtr m_serialPort;
    std::function<void()> m_timedOutHandler;
    std::shared_ptr<LinkClock> m_clock;
};
