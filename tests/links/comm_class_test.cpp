// The serial link's threads on a hand-driven clock and a recording port.
#include <gtest/gtest.h>

#include <QByteArray>
#include <atomic>
#include <thread>
#include <vector>

#include "codec/device_key.h"
#include "links/comm_class.h"
#include "manual_link_clock.h"
#include "recording_serial_port.h"
#include "report_bytes.h"
#include "sensor_frames.h"
#include "settings/device_key_setting.h"
#include "settings/settings_store.h"
#include "wait_until.h"

namespace {

const QByteArray kRequestOnWire = QByteArray::fromHex("1601010104FAFD00000000");

class CommClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link = CommClass::create(clock);
        link->setSerialPort(port);
        link->MyIni();
        weakLink = link;
    }

    void TearDown() override
    {
        if (link)
            link->MyExit(); // as the port's closure would
        port->releaseWrites();
        link.reset();
        EXPECT_TRUE(waitUntil([this] { return weakLink.expired(); })) << "a link thread did not end";
    }

    // Lets the control thread through `count` more sleeps of `stepMs` each.
    void runControlThread(int count, std::uint64_t stepMs)
    {
        for (int i = 0; i < count && !link->stopping(); ++i) {
            const int begun = clock->sleepsBegun();
            ASSERT_TRUE(clock->waitForSleep(begun));
            clock->advance(stepMs);
            // The wake's work is done once the next sleep has begun (or the link stopped).
            ASSERT_TRUE(waitUntil([&] { return clock->sleepsBegun() > begun || link->stopping(); }));
        }
    }

    std::shared_ptr<ManualLinkClock> clock = std::make_shared<ManualLinkClock>();
    std::shared_ptr<RecordingSerialPort> port = std::make_shared<RecordingSerialPort>();
    std::shared_ptr<CommClass> link;
    std::weak_ptr<CommClass> weakLink;
};

TEST_F(CommClassTest, AnsweredSensorIsAskedOnceFiveSecondsAfterTheLinkIsMade)
{
    ASSERT_TRUE(clock->waitForSleep(1));
    clock->advance(4999);
    clock->advance(1);
    ASSERT_TRUE(port->waitForWrites(1));
    EXPECT_EQ(port->writes().front(), kRequestOnWire);

    DeviceInfoReport report;
    report.uid = 0x07060504030201;
    report.edition = 9;
    report.moduleFunctions = 0x123;
    const auto frame = MakeDeviceInfoReportFrame(report, settings::readDeviceKey());
    ASSERT_TRUE(frame.has_value());
    // In two chunks, as a serial port may deliver it.
    const QByteArray bytes = toBytes(*frame);
    link->CacheRecvData(bytes.left(5));
    EXPECT_FALSE(link->deviceInfoGetOK());
    link->CacheRecvData(bytes.mid(5));
    EXPECT_TRUE(link->deviceInfoGetOK());
    EXPECT_EQ(link->GetUid(), report.uid);
    EXPECT_EQ(link->GetEdtion(), 9);
    EXPECT_EQ(link->GetFunctions(), 0x123);

    runControlThread(6, CommClass::kControlPeriodMs); // well past the 20 s time-out
    EXPECT_EQ(port->writes().size(), 1u);
    EXPECT_FALSE(link->stopping());
    EXPECT_EQ(port->closeCalls(), 0);
}

TEST_F(CommClassTest, ReportDecipheredWithTheStoredDeviceKey)
{
    const DeviceKey stored = *ParseDeviceKey("00112233445566778899AABBCCDDEEFF");
    settings::write(settings::DeviceKey, QStringLiteral("00112233445566778899AABBCCDDEEFF"));
    const std::shared_ptr<CommClass> second = CommClass::create(clock);
    second->MyIni();
    settings::write(settings::DeviceKey, settings::DeviceKey.defaultValue);

    DeviceInfoReport report;
    report.uid = 0x0A01;
    second->CacheRecvData(toBytes(*MakeDeviceInfoReportFrame(report, stored)));
    EXPECT_EQ(second->GetUid(), 0x0A01);
    second->MyExit();
}

struct SilentCase {
    const char* name;
    std::uint64_t stepMs; // the time each wake finds has passed
    std::size_t requests;
};

// Printed by name in test output, not as the struct's bytes.
void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

class SilentSensorTest : public CommClassTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentSensorTest, AskedWhileTwentySecondsHaveNotPassedThenClosed)
{
    std::atomic<int> timedOut{0};
    link->setTimedOutHandler([&timedOut] { ++timedOut; });

    // Each request is written before the clock moves on, as 5 s apart in real life.
    for (std::size_t wake = 1; wake <= 8 && !link->stopping(); ++wake) {
        ASSERT_TRUE(clock->waitForSleep(static_cast<int>(wake)));
        clock->advance(GetParam().stepMs);
        ASSERT_TRUE(waitUntil([&] { return port->writes().size() == wake || link->stopping(); }));
    }
    ASSERT_TRUE(waitUntil([&] { return port->closeCalls() == 1; })) << "port not closed";
    EXPECT_EQ(port->writes().size(), GetParam().requests);
    for (const QByteArray& block : port->writes())
        EXPECT_EQ(block, kRequestOnWire);
    EXPECT_TRUE(link->stopping());
    EXPECT_EQ(timedOut.load(), 1);
    EXPECT_FALSE(link->deviceInfoGetOK());
}

INSTANTIATE_TEST_SUITE_P(Steps, SilentSensorTest,
                         ::testing::Values(SilentCase{"WakesLate", 5001,
                                                      3}, // the real case: 5, 10, 15 s, closed at 20 s
                                           SilentCase{"WakeAtExactlyTwentySeconds", 5000, 4}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CommClassTest, ConcurrentBlocksGoOutWholeAndInOrder)
{
    constexpr int kProducers = 4;
    constexpr int kBlocksEach = 60;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([this, p] {
            for (int seq = 0; seq < kBlocksEach; ++seq) {
                // Lengths vary so that a torn or merged block shows.
                QByteArray frame(2 + (seq % 7) * 9, static_cast<char>(p));
                frame[1] = static_cast<char>(seq);
                link->sendData(frame);
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();

    ASSERT_TRUE(port->waitForWrites(kProducers * kBlocksEach));
    EXPECT_FALSE(port->overlapped());
    std::vector<int> next(kProducers, 0);
    for (const QByteArray& block : port->writes()) {
        ASSERT_GE(block.size(), 3);
        ASSERT_EQ(static_cast<unsigned char>(block[0]), kStartByte);
        const int p = block[1];
        const int seq = block[2];
        ASSERT_TRUE(p >= 0 && p < kProducers);
        EXPECT_EQ(seq, next[p]) << "producer " << p << " out of order";
        EXPECT_EQ(block.size(), 1 + 2 + (seq % 7) * 9) << "block torn or merged";
        EXPECT_EQ(block.mid(3), QByteArray(block.size() - 3, static_cast<char>(p)));
        next[p] = seq + 1;
    }
}

TEST_F(CommClassTest, ExitDropsTheQueuedBlockAndEndsBothThreads)
{
    ASSERT_TRUE(clock->waitForSleep(1)); // the control thread is in its 5 s sleep
    port->holdWrites();
    link->sendData(QByteArray::fromHex("0102"));
    ASSERT_TRUE(port->waitForWritesBegun(1)); // the send thread is writing the first block
    link->sendData(QByteArray::fromHex("0304")); // waits in the queue

    link->MyExit();
    EXPECT_EQ(link->serialPort(), nullptr);
    EXPECT_GE(port->closeCalls(), 1);
    link.reset();
    EXPECT_FALSE(weakLink.expired()) << "the writing thread must keep its link alive";

    port->releaseWrites();
    // The clock never moves: the control thread must end on the wake, not at 5 s.
    ASSERT_TRUE(waitUntil([this] { return weakLink.expired(); })) << "threads did not end";
    ASSERT_EQ(port->writes().size(), 1u);
    EXPECT_EQ(port->writes().front(), QByteArray::fromHex("160102"));
}

} // namespace
