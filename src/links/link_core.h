// What every sensor link is, whatever carries its bytes: the sensor's protocol
// context, a send queue with its send thread, a control thread that asks for
// the device information every 5 s during a 20 s window, and the reports of
// the sensor's orientation and identity to the controller. A serial and a BLE
// link derive from it and add only their transport: how a packet is written,
// what happens once the window has passed, and how the link ends (MyExit).
//
// Make a link with std::make_shared (its create()): its two threads share its
// ownership, so a link lives until both have ended, whoever drops it first.
//
// Bytes may be fed on one thread (the one that reads the transport) while
// MyIni or the link's end runs on another: the context is read and replaced
// under a lock of its own, which is never held while the controller is told
// anything, and a report of a run that has ended reaches nobody.
//
// A link serves one sensor: the one its first device information named. A
// later device information naming another (line noise can make one that
// passes the checksum) is logged and ignored, and the link's reports and its
// removal keep naming its own sensor.
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "codec/protocol.h"
#include "links/link_clock.h"
#include "links/send_queue.h"

class LinkCore : public std::enable_shared_from_this<LinkCore> {
public:
    // How often the control thread wakes, and how long it keeps asking.
    static constexpr std::uint64_t kControlPeriodMs = 5000;
    static constexpr std::uint64_t kDeviceInfoTimeoutMs = 20000;
    // How long the owner of a link that ends waits for its threads: they end
    // on their next look, at once unless a write is under way.
    static constexpr std::chrono::milliseconds kThreadsEndTimeout{2000};

    // What tells one kind of link from the other, besides its transport.
    struct Kind {
        std::uint8_t connectionType; // reported with every orientation and registration
        bool advancesInstanceCounter; // a serial link does; a BLE link only reads it
        bool takesLedReports; // taken and ignored, rather than left to the codec to drop
    };

    virtual ~LinkCore();
    LinkCore(const LinkCore&) = delete;
    LinkCore& operator=(const LinkCore&) = delete;

    // Makes a new context and starts both threads, beginning the window. May
    // run again on a link that ended or whose window passed: the threads of the
    // earlier run end on their next look.
    void MyIni();
    // Received bytes of any length; what they report is told to the
    // controller before it returns.
    void CacheRecvData(const QByteArray& data);
    // Bytes were lost before the next ones: a frame begun before them is
    // dropped, and the next frame starts at its start byte.
    void dropPartialFrame();
    void GetDeviceInfoRequest();
    // Queues the start byte and the frame as one packet for the send thread.
    void sendData(const QByteArray& frame);

    std::uint32_t GetDeviceIntanceID() const;
    std::uint8_t GetEdtion() const;
    std::uint16_t GetFunctions() const;
    std::int64_t GetUid() const;

    void startControlThread();
    void stopControlThread();
    void startSendThread();
    void stopSendThread();
    // Stops both threads and waits until every thread of this link has ended,
    // so that none still uses what the link writes through; false when one
    // is still running after the time-out.
    bool stopThreadsAndWait(std::chrono::milliseconds timeout);

    bool deviceInfoGetOK() const { return m_deviceInfoGetOK.load(); }
    void setDeviceInfoGetOK(bool value) { m_deviceInfoGetOK.store(value); }

    // The link ended (MyExit, or it gave up) and MyIni has not run since.
    bool stopping() const { return m_stopFlg.load(); }
    // A link that is to serve a new connection needs MyIni first: it ended, or
    // its window passed without the device information, so it asks no more.
    bool needsMyIni() const;

protected:
    LinkCore(const Kind& kind, std::shared_ptr<LinkClock> clock);

    // The transport's part. writePacket runs on the send thread, windowPassed
    // (every wake once the window is over) and controlThreadEnded on the
    // control thread; describeSensor and sensorRegistered around the
    // registration, where CacheRecvData runs.
    virtual void writePacket(const QByteArray& packet) = 0;
    virtual void windowPassed(std::uint64_t elapsedMs) = 0;
    virtual void controlThreadEnded() {}
    virtual void describeSensor(RegDeviceParam&) {}
    virtual void sensorRegistered() {}
    // "Link 3", "BLE link 3 (AA:BB:…)": what the log lines call this link.
    virtual QString linkName() const = 0;
    virtual const QLoggingCategory& logCategory() const = 0;

    // Both threads end on their next look.
    void raiseStopFlag() { m_stopFlg.store(true); }
    // Ends the link's reports and runs `removal` (telling the controller the
    // link's sensor is gone): after the last report of the link, and before
    // the stop flag lets any other in.
    void endReports(const std::function<void()>& removal);

private:
    // One report of the codec, with the context's identity as it was then.
    struct Report {
        enum class Kind { Orientation, DeviceInfo, OtherSensor };
        Kind kind = Kind::Orientation;
        std::uint8_t orientationCode = 0;
        RegDeviceParam identity;
        std::int64_t otherUid = 0; // OtherSensor: the UID the ignored report named
        std::uint32_t run = 0;
    };
    // What the first device information of the context said.
    struct SensorIdentity {
        std::int64_t uid = 0;
        std::uint8_t edition = 0;
        std::uint16_t moduleFunctions = 0;
    };

    // The codec's callbacks: inside a feed, with the context locked.
    static void onOrientation(void* owner, std::uint8_t code);
    static void onDeviceInfo(void* owner, std::uint8_t);
    // What the context says now, kept for the controller.
    void noteReport(Report::Kind kind, std::uint8_t orientationCode);
    // Keeps the context on the link's own sensor when a report names another.
    void noteDeviceInfo();
    void tell(const Report& report);
    void tellDeviceInfo(RegDeviceParam identity);
    void tellOtherSensor(const Report& report);

    // Each MyIni starts a new run; a thread of an earlier run ends on its next look.
    void myControlThread(std::uint32_t run);
    void sendThread(std::uint32_t run);
    bool stoppedFor(std::uint32_t run) const { return m_stopFlg.load() || m_run.load() != run; }
    template <typename Body> void startOwningThread(std::thread& thread, const char* name, Body body);

    // How many of the link's threads still run, of every run; shared with the
    // threads, which count themselves out once they have let go of the link.
    struct RunningThreads {
        std::mutex lock;
        std::condition_variable ended;
        int count = 0;
    };

    const Kind m_kind;
    const std::shared_ptr<RunningThreads> m_running = std::make_shared<RunningThreads>();
    mutable std::mutex m_contextLock; // a leaf: nothing else is taken under it
    std::unique_ptr<DataComingProcess_Param_> m_pReceiveProcess_Param;
    std::uint32_t m_contextRun = 0; // the run that made the context
    std::optional<SensorIdentity> m_sensor; // the context's sensor, once named
    std::vector<Report> m_reports; // made during the feed under way
    std::mutex m_reportLock; // a report, or the link's end, at a time
    std::thread m_myControlThread;
    std::thread m_mySendThread;
    std::atomic<bool> m_stopFlg{false};
    std::atomic<std::uint32_t> m_run{0};
    SendQueue m_sendQueue; // sendDataLock and cachedSendDataArray
    std::atomic<std::uint64_t> begingTimte{0};
    std::atomic<bool> m_deviceInfoGetOK{false};
    const std::shared_ptr<LinkClock> m_clock;
};
