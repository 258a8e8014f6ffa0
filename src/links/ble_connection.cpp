#include "links/ble_connection.h"

#include "ble/ble_logging.h"
#include "core/process_values.h"
#include "core/view_controller.h"
#include "links/link_frames.h"
#include "settings/device_key_setting.h"

namespace {

BLEConnection* linkOf(void* owner) { return static_cast<BLEConnection*>(owner); }

void onOrientation(void* owner, std::uint8_t code)
{
    BLEConnection* link = linkOf(owner);
    if (ViewController* controller = process::currentController())
        controller->ScreenOrientationMessageHandler(code, link->GetUid(), kConnectionBle);
}

void onDeviceInfo(void* owner, std::uint8_t)
{
    BLEConnection* link = linkOf(owner);
    link->setDeviceInfoGetOK(true);
    qCInfo(lcBleLink).nospace().noquote()
        << "BLE link " << link->GetDeviceIntanceID() << " (" << link->GetBleUUID()
        << "): device information received, uid 0x" << Qt::hex << link->GetUid() << Qt::dec
        << ", edition " << link->GetEdtion() << ", functions 0x" << Qt::hex << link->GetFunctions();
    ViewController* controller = process::currentController();
    if (!controller)
        return;
    RegDeviceParam param;
    param.instanceId = link->GetDeviceIntanceID();
    param.connectionType = kConnectionBle;
    param.uid = link->GetUid();
    param.edition = link->GetEdtion();
    param.moduleFunctions = link->GetFunctions();
    param.bleIdentifier = link->GetBleUUID().toStdString();
    controller->CreateSensorDevice(param);
    controller->removeBLEConnectingRecord(link->myPeripheral());
}

} // namespace

BLEConnection::BLEConnection(BleCentral* central, std::shared_ptr<LinkClock> clock)
    : m_central(central), m_pReceiveProcess_Param(std::make_unique<DataComingProcess_Param_>()),
      m_clock(clock ? std::move(clock) : makeSteadyLinkClock())
{
}

BLEConnection::~BLEConnection()
{
    // The last owner may be one of the threads themselves; never join here.
    if (m_myControlThread.joinable())
        m_myControlThread.detach();
    if (m_mySendThread.joinable())
        m_mySendThread.detach();
}

std::shared_ptr<BLEConnection> BLEConnection::create(BleCentral* central,
                                                     std::shared_ptr<LinkClock> clock)
{
    return std::make_shared<BLEConnection>(central, std::move(clock));
}

void BLEConnection::MyIni()
{
    // Threads of an earlier run end on their next look, even if they have not
    // yet seen the stop flag that is cleared below.
    m_run.fetch_add(1);
    stopControlThread();
    stopSendThread();
    m_sendQueue.clear();
    m_deviceInfoGetOK.store(false);
    begingTimte.store(m_clock->now());

    auto context = std::make_unique<DataComingProcess_Param_>();
    // A BLE link reads the counter; only a serial link advances it.
    context->instanceId = process::instanceCounter.load();
    context->owner = this;
    context->onOrientation = onOrientation;
    context->onDeviceInfo = onDeviceInfo;
    context->key = settings::readDeviceKey();
    m_pReceiveProcess_Param = std::move(context);

    m_stopFlg.store(false);
    startControlThread();
    startSendThread();
    qCDebug(lcBleLink, "BLE link %u started for %s", GetDeviceIntanceID(),
            qPrintable(GetBleUUID()));
}

bool BLEConnection::needsMyIni() const
{
    if (stopping())
        return true;
    return !deviceInfoGetOK() && m_clock->now() - begingTimte.load() > kDeviceInfoTimeoutMs;
}

void BLEConnection::CacheRecvData(const QByteArray& data) { link_frames::feed(*m_pReceiveProcess_Param, data); }

void BLEConnection::GetDeviceInfoRequest()
{
    const QByteArray frame = link_frames::deviceInfoRequest();
    if (!frame.isEmpty())
        sendData(frame);
}

void BLEConnection::sendData(const QByteArray& frame) { m_sendQueue.push(frame); }

std::uint32_t BLEConnection::GetDeviceIntanceID() const { return m_pReceiveProcess_Param->instanceId; }
std::uint8_t BLEConnection::GetEdtion() const { return m_pReceiveProcess_Param->edition; }
std::uint16_t BLEConnection::GetFunctions() const { return m_pReceiveProcess_Param->moduleFunctions; }
std::int64_t BLEConnection::GetUid() const { return m_pReceiveProcess_Param->uid; }

QString BLEConnection::GetBleUUID() const
{
    const BlePeripheralPtr peripheral = myPeripheral();
    return peripheral ? peripheral->identifier() : QString();
}

void BLEConnection::setMBCharacteristic(const BleCharacteristic& characteristic)
{
    m_mBCharacteristic.store(std::make_shared<const BleCharacteristic>(characteristic));
}

void BLEConnection::MyExit()
{
    m_stopFlg.store(true);
    const QString identifier = GetBleUUID();
    if (ViewController* controller = process::currentController()) {
        controller->SetBleDeviceItemStatus(identifier, false);
        controller->OnDeviceRemoved(GetDeviceIntanceID(), GetUid());
    }
    stopControlThread();
    stopSendThread();
    qCInfo(lcBleLink, "BLE link %u for %s stopped", GetDeviceIntanceID(), qPrintable(identifier));
}

void BLEConnection::startControlThread()
{
    m_stopFlg.store(false);
    const std::uint32_t run = m_run.load();
    startOwningThread(*this, m_myControlThread,
                      [run](BLEConnection& link) { link.myControlThread(run); }, lcBleLink(),
                      "control");
}

void BLEConnection::startSendThread()
{
    const std::uint32_t run = m_run.load();
    startOwningThread(*this, m_mySendThread, [run](BLEConnection& link) { link.sendThread(run); },
                      lcBleLink(), "send");
}

void BLEConnection::stopControlThread()
{
    m_stopFlg.store(true);
    // Woken rather than waited for: the caller ("centralQueue") never blocks,
    // and the thread keeps the link alive until it ends.
    m_clock->wake();
    if (m_myControlThread.joinable())
        m_myControlThread.detach();
}

void BLEConnection::stopSendThread()
{
    m_stopFlg.store(true);
    m_sendQueue.wake();
    if (m_mySendThread.joinable())
        m_mySendThread.detach();
}

void BLEConnection::clearConnectingRecord() const
{
    if (ViewController* controller = process::currentController())
        controller->removeBLEConnectingRecord(myPeripheral());
}

void BLEConnection::myControlThread(std::uint32_t run)
{
    const auto stopped = [this, run] { return stoppedFor(run); };
    runControlCycles(*m_clock, m_stopFlg, stopped, m_deviceInfoGetOK, begingTimte.load(),
                     [this] { GetDeviceInfoRequest(); },
                     // The link keeps running; the controller may try to connect again.
                     [this](std::uint64_t) { clearConnectingRecord(); });
    // A later run owns the record now.
    if (m_run.load() == run)
        clearConnectingRecord();
}

void BLEConnection::sendThread(std::uint32_t run)
{
    const auto stopped = [this, run] { return stoppedFor(run); };
    while (!stopped()) {
        const std::optional<QByteArray> packet = m_sendQueue.waitAndTake(stopped);
        if (stopped())
            break;
        if (!packet)
            continue;
        const std::shared_ptr<const BleCharacteristic> characteristic = mBCharacteristic();
        const BlePeripheralPtr peripheral = myPeripheral();
        if (!characteristic || !peripheral || !m_central) {
            qCDebug(lcBleLink, "BLE link for %s: no data characteristic yet, packet dropped",
                    qPrintable(GetBleUUID()));
            continue;
        }
        m_central->writeWithoutResponse(peripheral, *characteristic, *packet);
    }
    // The wake that ended this thread may have been meant for a thread of
    // another run, still waiting: pass it on.
    m_sendQueue.wake();
}
