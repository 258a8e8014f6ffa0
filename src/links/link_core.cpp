#include "links/link_core.h"

#include "links/link_instances.h"
#include "links/sensor_events.h"
#include "links/link_frames.h"
#include "settings/device_key_setting.h"

namespace {

// LED reports carry nothing the application acts on.
void onLedInfo(void*, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t*) {}
void onLedMode(void*, std::uint8_t, std::uint8_t) {}

} // namespace

LinkCore::LinkCore(const Kind& kind, std::shared_ptr<LinkClock> clock)
    : m_kind(kind), m_pReceiveProcess_Param(std::make_unique<DataComingProcess_Param_>()),
      m_clock(clock ? std::move(clock) : makeSteadyLinkClock())
{}

LinkCore::~LinkCore()
{
    // The last owner may be one of the threads themselves; never join here.
    if (m_myControlThread.joinable())
        m_myControlThread.detach();
    if (m_mySendThread.joinable())
        m_mySendThread.detach();
}

void LinkCore::MyIni()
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
    context->instanceId = m_kind.advancesInstanceCounter ? process::instanceCounter.fetch_add(1)
                                                         : process::instanceCounter.load();
    context->owner = this;
    context->onOrientation = onOrientation;
    context->onDeviceInfo = onDeviceInfo;
    if (m_kind.takesLedReports) {
        context->onLedInfo = onLedInfo;
        context->onLedMode = onLedMode;
    }
    context->key = settings::readDeviceKey();
    {
        const std::lock_guard lock(m_contextLock);
        m_pReceiveProcess_Param = std::move(context);
        m_contextRun = m_run.load();
        m_sensor.reset();
    }

    m_stopFlg.store(false);
    startControlThread();
    startSendThread();
    qCDebug(logCategory()).noquote() << linkName() << "started";
}

bool LinkCore::needsMyIni() const
{
    if (stopping())
        return true;
    return !deviceInfoGetOK() && m_clock->now() - begingTimte.load() > kDeviceInfoTimeoutMs;
}

void LinkCore::CacheRecvData(const QByteArray& data)
{
    std::vector<Report> reports;
    {
        const std::lock_guard lock(m_contextLock);
        link_frames::feed(*m_pReceiveProcess_Param, data);
        reports.swap(m_reports);
    }
    for (const Report& report : reports)
        tell(report);
}

void LinkCore::dropPartialFrame()
{
    bool inFrame = false;
    {
        const std::lock_guard lock(m_contextLock);
        inFrame = m_pReceiveProcess_Param->fill >= 0;
        m_pReceiveProcess_Param->fill = -1;
    }
    if (inFrame)
        qCDebug(logCategory()).noquote() << linkName() << ": bytes lost inside a frame; it is dropped";
}

void LinkCore::GetDeviceInfoRequest()
{
    const QByteArray frame = link_frames::deviceInfoRequest();
    if (!frame.isEmpty())
        sendData(frame);
}

void LinkCore::sendData(const QByteArray& frame) { m_sendQueue.push(frame); }

std::uint32_t LinkCore::GetDeviceIntanceID() const
{
    const std::lock_guard lock(m_contextLock);
    return m_pReceiveProcess_Param->instanceId;
}

std::uint8_t LinkCore::GetEdtion() const
{
    const std::lock_guard lock(m_contextLock);
    return m_pReceiveProcess_Param->edition;
}

std::uint16_t LinkCore::GetFunctions() const
{
    const std::lock_guard lock(m_contextLock);
    return m_pReceiveProcess_Param->moduleFunctions;
}

std::int64_t LinkCore::GetUid() const
{
    const std::lock_guard lock(m_contextLock);
    return m_pReceiveProcess_Param->uid;
}

void LinkCore::noteReport(Report::Kind kind, std::uint8_t orientationCode)
{
    const DataComingProcess_Param_& context = *m_pReceiveProcess_Param;
    Report report;
    report.kind = kind;
    report.orientationCode = orientationCode;
    report.identity.instanceId = context.instanceId;
    report.identity.connectionType = m_kind.connectionType;
    report.identity.uid = context.uid;
    report.identity.edition = context.edition;
    report.identity.moduleFunctions = context.moduleFunctions;
    report.run = m_contextRun;
    m_reports.push_back(std::move(report));
}

void LinkCore::noteDeviceInfo()
{
    DataComingProcess_Param_& context = *m_pReceiveProcess_Param;
    if (!m_sensor) {
        m_sensor = SensorIdentity{context.uid, context.edition, context.moduleFunctions};
    } else if (context.uid != m_sensor->uid) {
        // The decoder wrote the other sensor's identity into the context:
        // put the link's own back, so that what follows still names it.
        const std::int64_t otherUid = context.uid;
        context.uid = m_sensor->uid;
        context.edition = m_sensor->edition;
        context.moduleFunctions = m_sensor->moduleFunctions;
        noteReport(Report::Kind::OtherSensor, 0);
        m_reports.back().otherUid = otherUid;
        return;
    }
    noteReport(Report::Kind::DeviceInfo, 0);
}

void LinkCore::onOrientation(void* owner, std::uint8_t code)
{
    static_cast<LinkCore*>(owner)->noteReport(Report::Kind::Orientation, code);
}

void LinkCore::onDeviceInfo(void* owner, std::uint8_t) { static_cast<LinkCore*>(owner)->noteDeviceInfo(); }

void LinkCore::tell(const Report& report)
{
    const std::lock_guard lock(m_reportLock);
    // The link ended, or a new run replaced the context that made the report.
    if (stoppedFor(report.run))
        return;
    switch (report.kind) {
    case Report::Kind::DeviceInfo: tellDeviceInfo(report.identity); return;
    case Report::Kind::OtherSensor: tellOtherSensor(report); return;
    case Report::Kind::Orientation: break;
    }
    process::withSensorEvents([&](SensorEvents& controller) {
        controller.ScreenOrientationMessageHandler(report.orientationCode, report.identity.uid,
                                                   m_kind.connectionType);
    });
}

void LinkCore::tellDeviceInfo(RegDeviceParam identity)
{
    setDeviceInfoGetOK(true);
    qCInfo(logCategory()).nospace().noquote()
        << linkName() << ": device information received, uid 0x" << Qt::hex << identity.uid << Qt::dec
        << ", edition " << identity.edition << ", functions 0x" << Qt::hex << identity.moduleFunctions;
    describeSensor(identity);
    if (process::withSensorEvents(
            [&identity](SensorEvents& controller) { controller.CreateSensorDevice(identity); }))
        sensorRegistered();
}

void LinkCore::tellOtherSensor(const Report& report)
{
    qCWarning(logCategory()).nospace().noquote()
        << linkName() << ": device information names sensor uid 0x" << Qt::hex << report.otherUid
        << ", but the link serves sensor uid 0x" << report.identity.uid << Qt::dec
        << "; ignored (a damaged frame, or another sensor on the same link)";
}

void LinkCore::endReports(const std::function<void()>& removal)
{
    const std::lock_guard lock(m_reportLock);
    raiseStopFlag();
    removal();
}

template <typename Body> void LinkCore::startOwningThread(std::thread& thread, const char* name, Body body)
{
    if (thread.joinable())
        return;
    // The thread holds the link alive while it runs, so a dropped handle never
    // frees a running link.
    std::shared_ptr<LinkCore> self = weak_from_this().lock();
    if (!self) {
        qCWarning(logCategory(), "Link not made with make_shared; its %s thread is not started", name);
        return;
    }
    {
        const std::lock_guard lock(m_running->lock);
        ++m_running->count;
    }
    thread = std::thread([self = std::move(self), running = m_running, body = std::move(body)]() mutable {
        body(*self);
        self.reset(); // the link may end here, with its last owner
        const std::lock_guard lock(running->lock);
        --running->count;
        running->ended.notify_all();
    });
}

void LinkCore::startControlThread()
{
    m_stopFlg.store(false);
    const std::uint32_t run = m_run.load();
    startOwningThread(m_myControlThread, "control", [run](LinkCore& link) { link.myControlThread(run); });
}

void LinkCore::startSendThread()
{
    const std::uint32_t run = m_run.load();
    startOwningThread(m_mySendThread, "send", [run](LinkCore& link) { link.sendThread(run); });
}

void LinkCore::stopControlThread()
{
    m_stopFlg.store(true);
    // Woken rather than waited for: the caller (the main thread or
    // "centralQueue") never blocks, and the thread keeps the link alive until it ends.
    m_clock->wake();
    if (m_myControlThread.joinable())
        m_myControlThread.detach();
}

void LinkCore::stopSendThread()
{
    m_stopFlg.store(true);
    m_sendQueue.wake();
    if (m_mySendThread.joinable())
        m_mySendThread.detach();
}

bool LinkCore::stopThreadsAndWait(std::chrono::milliseconds timeout)
{
    stopControlThread();
    stopSendThread();
    std::unique_lock lock(m_running->lock);
    return m_running->ended.wait_for(lock, timeout, [this] { return m_running->count == 0; });
}

void LinkCore::myControlThread(std::uint32_t run)
{
    while (!stoppedFor(run)) {
        m_clock->sleepFor(kControlPeriodMs, m_stopFlg);
        if (stoppedFor(run))
            break;
        if (m_deviceInfoGetOK.load())
            continue;
        const std::uint64_t elapsed = m_clock->now() - begingTimte.load();
        if (elapsed <= kDeviceInfoTimeoutMs)
            GetDeviceInfoRequest();
        else
            windowPassed(elapsed);
    }
    // A later run owns what this one would clear.
    if (m_run.load() == run)
        controlThreadEnded();
}

void LinkCore::sendThread(std::uint32_t run)
{
    const auto stopped = [this, run] { return stoppedFor(run); };
    while (!stopped()) {
        const std::optional<QByteArray> packet = m_sendQueue.waitAndTake(stopped);
        if (stopped())
            break;
        if (packet)
            writePacket(*packet);
    }
    // The wake that ended this thread may have been meant for a thread of
    // another run, still waiting: pass it on.
    m_sendQueue.wake();
}
