#include "links/comm_class.h"

#include <QLoggingCategory>
#include <algorithm>

#include "links/link_instances.h"
#include "links/sensor_events.h"
#include "links/link_frames.h"
#include "platform/log_safe.h"
#include "settings/device_key_setting.h"

namespace {

Q_LOGGING_CATEGORY(lcLink, "orvane.serial.link")

CommClass* linkOf(void* owner) { return static_cast<CommClass*>(owner); }

void onOrientation(void* owner, std::uint8_t code)
{
    CommClass* link = linkOf(owner);
    if (SensorEvents* controller = process::sensorEvents())
        controller->ScreenOrientationMessageHandler(code, link->GetUid(), kConnectionSerial);
}

void onDeviceInfo(void* owner, std::uint8_t)
{
    CommClass* link = linkOf(owner);
    link->setDeviceInfoGetOK(true);
    qCInfo(lcLink).nospace().noquote() << "Link " << link->GetDeviceIntanceID()
                             << ": device information received, uid 0x" << Qt::hex
                             << link->GetUid() << Qt::dec << ", edition " << link->GetEdtion()
                             << ", functions 0x" << Qt::hex << link->GetFunctions();
    SensorEvents* controller = process::sensorEvents();
    if (!controller)
        return;
    RegDeviceParam param;
    param.instanceId = link->GetDeviceIntanceID();
    param.connectionType = kConnectionSerial;
    param.uid = link->GetUid();
    param.edition = link->GetEdtion();
    param.moduleFunctions = link->GetFunctions();
    link->noteRegisteredUid(param.uid);
    controller->CreateSensorDevice(param);
}

// LED reports carry nothing the application acts on.
void onLedInfo(void*, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t*) {}
void onLedMode(void*, std::uint8_t, std::uint8_t) {}

} // namespace

CommClass::CommClass(std::shared_ptr<LinkClock> clock)
    : m_pReceiveProcess_Param(std::make_unique<DataComingProcess_Param_>()),
      m_clock(clock ? std::move(clock) : makeSteadyLinkClock())
{
}

CommClass::~CommClass()
{
    // The last owner may be one of the threads themselves; never join here.
    if (m_myControlThread.joinable())
        m_myControlThread.detach();
    if (m_mySendThread.joinable())
        m_mySendThread.detach();
}

std::shared_ptr<CommClass> CommClass::create(std::shared_ptr<LinkClock> clock)
{
    return std::make_shared<CommClass>(std::move(clock));
}

void CommClass::MyIni()
{
    m_stopFlg.store(false);
    m_sendQueue.clear();
    m_deviceInfoGetOK.store(false);
    begingTimte = m_clock->now();

    auto context = std::make_unique<DataComingProcess_Param_>();
    context->instanceId = process::instanceCounter.fetch_add(1);
    context->owner = this;
    context->onOrientation = onOrientation;
    context->onDeviceInfo = onDeviceInfo;
    context->onLedInfo = onLedInfo;
    context->onLedMode = onLedMode;
    context->key = settings::readDeviceKey();
    m_pReceiveProcess_Param = std::move(context);

    startControlThread();
    startSendThread();
}

void CommClass::CacheRecvData(const QByteArray& data) { link_frames::feed(*m_pReceiveProcess_Param, data); }

void CommClass::GetDeviceInfoRequest()
{
    const QByteArray frame = link_frames::deviceInfoRequest();
    if (!frame.isEmpty())
        sendData(frame);
}

void CommClass::sendData(const QByteArray& frame) { m_sendQueue.push(frame); }

std::uint32_t CommClass::GetDeviceIntanceID() const { return m_pReceiveProcess_Param->instanceId; }
std::uint8_t CommClass::GetEdtion() const { return m_pReceiveProcess_Param->edition; }
std::uint16_t CommClass::GetFunctions() const { return m_pReceiveProcess_Param->moduleFunctions; }
std::int64_t CommClass::GetUid() const { return m_pReceiveProcess_Param->uid; }

void CommClass::MyExit()
{
    m_stopFlg.store(true);
    // Every record this link made goes with it, not only the last one.
    noteRegisteredUid(GetUid());
    if (SensorEvents* controller = process::sensorEvents()) {
        for (const std::int64_t uid : m_registeredUids)
            controller->OnDeviceRemoved(GetDeviceIntanceID(), uid);
    }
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
    qCDebug(lcLink) << "Link" << GetDeviceIntanceID() << "stopped";
}

void CommClass::noteRegisteredUid(std::int64_t uid)
{
    if (std::find(m_registeredUids.cbegin(), m_registeredUids.cend(), uid) == m_registeredUids.cend())
        m_registeredUids.push_back(uid);
}

void CommClass::startControlThread()
{
    m_stopFlg.store(false);
    startOwningThread(*this, m_myControlThread, [](CommClass& link) { link.myControlThread(); },
                      lcLink(), "control");
}

void CommClass::startSendThread()
{
    startOwningThread(*this, m_mySendThread, [](CommClass& link) { link.sendThread(); }, lcLink(),
                      "send");
}

void CommClass::stopControlThread()
{
    m_stopFlg.store(true);
    // The sleeping thread is woken instead of waited for, so the caller (the
    // main thread) never blocks; the thread keeps the link alive until it ends.
    m_clock->wake();
    if (m_myControlThread.joinable())
        m_myControlThread.detach();
}

void CommClass::stopSendThread()
{
    m_stopFlg.store(true);
    m_sendQueue.wake();
    if (m_mySendThread.joinable())
        m_mySendThread.detach();
}

void CommClass::myControlThread()
{
    const auto stopped = [this] { return m_stopFlg.load(); };
    runControlCycles(*m_clock, m_stopFlg, stopped, m_deviceInfoGetOK, begingTimte,
                     [this] { GetDeviceInfoRequest(); },
                     [this](std::uint64_t elapsed) {
                         m_stopFlg.store(true);
                         SerialPortPtr port;
                         std::function<void()> timedOut;
                         {
                             const std::lock_guard guard(m_portLock);
                             port = m_serialPort;
                             timedOut = m_timedOutHandler;
                         }
                         qCInfo(lcLink).nospace().noquote()
                             << "Link " << GetDeviceIntanceID() << ": no device information from "
                             << (port ? logSafe(port->name()) : QStringLiteral("(no port)")) << " after "
                             << elapsed << " ms; closing the port";
                         if (port)
                             port->close();
                         if (timedOut)
                             timedOut();
                     });
}

void CommClass::sendThread()
{
    const auto stopped = [this] { return m_stopFlg.load(); };
    while (!stopped()) {
        const std::optional<QByteArray> block = m_sendQueue.waitAndTake(stopped);
        if (stopped())
            break;
        if (!block)
            continue;
        if (const SerialPortPtr port = serialPort())
            port->write(*block);
    }
}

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
