#include "links/comm_class.h"

#include "links/sensor_events.h"
#include "links/serial_logging.h"
#include "platform/log_safe.h"

namespace {

constexpr LinkCore::Kind kSerialLink{kConnectionSerial, /*advancesInstanceCounter=*/true,
                                     /*takesLedReports=*/true};

} // namespace

CommClass::CommClass(std::shared_ptr<LinkClock> clock) : LinkCore(kSerialLink, std::move(clock)) {}

std::shared_ptr<CommClass> CommClass::create(std::shared_ptr<LinkClock> clock)
{
    return std::make_shared<CommClass>(std::move(clock));
}

void CommClass::MyExit()
{
    endReports([this] {
        process::withSensorEvents(
            [this](SensorEvents& controller) { controller.OnDeviceRemoved(GetDeviceIntanceID(), GetUid()); });
    });
    stopControlThread();
    stopSendThread();

    SerialPortPtr port;
    {
        const std::lock_guard guard(m_portLock);
        port = std::move(m_serialPort);
        m_serialPort.reset();
        m_timedOutHandler = nullptr;
    }
    if (port)
        port->close();
    qCDebug(lcSerial) << "Link" << GetDeviceIntanceID() << "stopped";
}

void CommClass::writePacket(const QByteArray& packet)
{
    if (const SerialPortPtr port = serialPort())
        port->write(packet);
}

void CommClass::windowPassed(std::uint64_t elapsedMs)
{
    raiseStopFlag();
    SerialPortPtr port;
    std::function<void()> timedOut;
    {
        const std::lock_guard guard(m_portLock);
        port = m_serialPort;
        timedOut = m_timedOutHandler;
    }
    qCInfo(lcSerial).nospace().noquote() << linkName() << ": no device information from "
                                         << (port ? logSafe(port->name()) : QStringLiteral("(no port)"))
                                         << " after " << elapsedMs << " ms; closing the port";
    if (port)
        port->close();
    if (timedOut)
        timedOut();
}

QString CommClass::linkName() const { return QStringLiteral("Link %1").arg(GetDeviceIntanceID()); }

const QLoggingCategory& CommClass::logCategory() const { return lcSerial(); }

SerialPortPtr CommClass::serialPort() const
{
    const std::lock_guard guard(m_portLock);
    return m_serialPort;
}

void CommClass::setSerialPort(const SerialPortPtr& port)
{
    const std::lock_guard guard(m_portLock);
    m_serialPort = port;
}

void CommClass::setTimedOutHandler(std::function<void()> handler)
{
    const std::lock_guard guard(m_portLock);
    m_timedOutHandler = std::move(handler);
}
