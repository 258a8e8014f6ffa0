// A link's thread reporting while the receiver of its reports goes, as the
// controller does at quit: once the receiver is withdrawn, no report is inside
// it and none gets in, whatever the link's thread was doing.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "fake_ble_central.h"
#include "links/ble_connection.h"
#include "links/sensor_events.h"
#include "manual_link_clock.h"
#include "report_bytes.h"
#include "sensor_frames.h"
#include "settings/device_key_setting.h"
#include "settings/settings_store.h"
#include "status/error_msg_maner.h"

namespace {

using namespace std::chrono_literals;

const QString kAddress = QStringLiteral("AA:BB:CC:DD:EE:07");
constexpr std::int64_t kUid = 0x0A0B0C0D0E0F11;

QByteArray deviceInfoReport() { return deviceInfoReportOf(kUid); }

// A receiver whose orientation handler holds the report until released; any
// other call may be told to run something (a receiver that withdraws itself).
class HoldingReceiver final : public SensorEvents {
public:
    void ScreenOrientationMessageHandler(std::uint8_t, std::int64_t, std::int32_t) override
    {
        std::unique_lock lock(m_lock);
        ++m_reports;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    void CreateSensorDevice(const RegDeviceParam&) override
    {
        if (m_onRegister)
            m_onRegister();
    }
    void OnDeviceRemoved(std::uint32_t, std::int64_t) override {}
    void HandleBLEDeviceReceived(const BlePeripheralPtr&) override {}
    void removeBLEConnectingRecord(const BlePeripheralPtr&) override {}
    void SetBleDeviceItemStatus(const QString&, bool) override {}

    bool waitForReports(int count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, 10s, [&] { return m_reports >= count; });
    }
    int reports()
    {
        const std::lock_guard lock(m_lock);
        return m_reports;
    }
    void release()
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    void onRegister(std::function<void()> run) { m_onRegister = std::move(run); }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_reports = 0;
    bool m_released = false;
    std::function<void()> m_onRegister;
};

class ControllerQuitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::write(settings::BLEDeviceList, kAddress + QStringLiteral("=Zenta"));
        link = BLEConnection::create(&central, clock);
        link->setMyPeripheral(peripheral);
        link->MyIni();
    }

    void TearDown() override
    {
        process::setCurrentController(nullptr);
        link->MyExit();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::shared_ptr<ManualLinkClock> clock = std::make_shared<ManualLinkClock>();
    FakeBleCentral central;
    BlePeripheralPtr peripheral = fakePeripheral(kAddress, QStringLiteral("Zenta"));
    std::shared_ptr<BLEConnection> link;
};

TEST_F(ControllerQuitTest, WithdrawingTheReceiverWaitsForTheReportInsideIt)
{
    HoldingReceiver receiver;
    process::setSensorEvents(&receiver);
    std::thread reporter([this] { link->CacheRecvData(toBytes(MakeOrientationReportFrame(1))); });
    ASSERT_TRUE(receiver.waitForReports(1));

    std::atomic<bool> withdrawn{false};
    std::thread owner([&withdrawn] {
        process::setSensorEvents(nullptr);
        withdrawn = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(withdrawn) << "the receiver was withdrawn while a report was inside it";
    receiver.release();
    owner.join();
    reporter.join();
    EXPECT_TRUE(withdrawn);

    // Withdrawn: a later report does not reach it.
    link->CacheRecvData(toBytes(MakeOrientationReportFrame(2)));
    EXPECT_EQ(receiver.reports(), 1);
}

// A receiver may withdraw itself from inside a report: it does not wait for itself.
TEST_F(ControllerQuitTest, ReceiverWithdrawnFromInsideItsOwnCallReturns)
{
    HoldingReceiver receiver;
    receiver.release();
    receiver.onRegister([] { process::setSensorEvents(nullptr); });
    process::setSensorEvents(&receiver);
    std::thread reporter([this] { link->CacheRecvData(deviceInfoReport()); });
    reporter.join(); // a wait for itself would hang here
    link->CacheRecvData(toBytes(MakeOrientationReportFrame(1)));
    EXPECT_EQ(receiver.reports(), 0);
}

// What the link's thread keeps doing while the controller is destroyed.
struct QuitCase {
    const char* name;
    std::function<void(BLEConnection&)> report;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class ControllerQuitWhileReporting : public ControllerQuitTest,
                                     public ::testing::WithParamInterface<QuitCase> {};

// The controller at quit: a link's thread that read the controller just before
// it went must not still be inside it (ASan and TSan see the use of freed memory).
TEST_P(ControllerQuitWhileReporting, ControllerDestroyedWhileALinkThreadReports)
{
    link->CacheRecvData(deviceInfoReport()); // the link knows its sensor's uid
    for (int round = 0; round < 150; ++round) {
        auto controller = std::make_unique<ViewController>(ViewController::Platform{});
        controller->viewDidLoad();
        process::setCurrentController(controller.get());
        RegDeviceParam sensor;
        sensor.uid = kUid;
        sensor.instanceId = link->GetDeviceIntanceID();
        sensor.connectionType = kConnectionBle;
        controller->CreateSensorDevice(sensor);

        std::atomic<bool> stop{false};
        std::atomic<int> reports{0};
        std::thread reporter([&] {
            while (!stop.load()) {
                GetParam().report(*link);
                reports.fetch_add(1);
            }
        });
        while (reports.load() < 3)
            std::this_thread::yield();
        controller.reset(); // withdraws itself first thing
        stop = true;
        reporter.join();
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ControllerQuitWhileReporting,
    ::testing::Values(
        QuitCase{"Orientation",
                 [](BLEConnection& l) { l.CacheRecvData(toBytes(MakeOrientationReportFrame(3))); }},
        QuitCase{"Registration", [](BLEConnection& l) { l.CacheRecvData(deviceInfoReport()); }},
        QuitCase{"Exit", [](BLEConnection& l) { l.MyExit(); }},
        QuitCase{"ErrorTableChanged",
                 [](BLEConnection&) { ErrorMsgManer::AddErrorMsg(error_code::SerialPermission, "x"); }}),
    [](const ::testing::TestParamInfo<QuitCase>& param) { return std::string(param.param.name); });

} // namespace
