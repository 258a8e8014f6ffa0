// One serial sensor link: the link core (context, send queue, both threads)
// writing its packets to a serial port. A sensor that stays silent for 20 s
// has its port closed; the port's closure then ends the link (MyExit).
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "links/link_core.h"
#include "platform/serial_port.h"

class CommClass final : public LinkCore {
public:
    explicit CommClass(std::shared_ptr<LinkClock> clock = {});
    static std::shared_ptr<CommClass> create(std::shared_ptr<LinkClock> clock = {});

    // Reports the removal, stops both threads, drops queued blocks and closes the port.
    void MyExit();

    SerialPortPtr serialPort() const;
    void setSerialPort(const SerialPortPtr& port);

    // Called on the control thread after the link gave up on a silent sensor and
    // asked its port to close: a port that never opened reports no closure, and
    // its owner still has to tear the link down.
    void setTimedOutHandler(std::function<void()> handler);

private:
    void writePacket(const QByteArray& packet) override;
    void windowPassed(std::uint64_t elapsedMs) override;
    QString linkName() const override;
    const QLoggingCategory& logCategory() const override;

    mutable std::mutex m_portLock; // serialPort and the time-out handler
    SerialPortPtr m_serialPort;
    std::function<void()> m_timedOutHandler;
};
