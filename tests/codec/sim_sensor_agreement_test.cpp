// orvane-sim-sensor and the codec speak the same protocol: the real program
// on its own pseudo-terminal, the codec fed with what it sends.

#include "codec/device_key.h"
#include "codec/protocol.h"
#include "context_recorder.h"
#include "settings/device_key_setting.h"
#include "settings/settings_store.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef ORVANE_SIM_SENSOR
#error "ORVANE_SIM_SENSOR must name the simulator program"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// The request exactly as a link puts it on the wire.
const Bytes kRequestOnTheWire = {0x16, 0x01, 0x01, 0x01, 0x04, 0xFA, 0xFD, 0x00, 0x00, 0x00, 0x00};

DeviceKey applicationDefaultKey()
{
    return settings::deviceKeyFromText(settings::DeviceKey.defaultValue.toString());
}

// Feeds every chunk the simulator sends into the recorder's context.
bool readInto(SimProcess& sim, ContextRecorder& r, auto done)
{
    return sim.readUntil(
        [&](const std::uint8_t* bytes, std::size_t length) { FeedReceivedBytes(r.context, bytes, length); },
        done);
}

TEST(SimSensorAgreement, RequestWireFormIsWhatTheBuilderMakes)
{
    Bytes frame(128, 0);
    std::int32_t capacity = 128;
    const std::int32_t length = MakeDeviceInfoRequest(frame.data(), capacity, 0);
    frame.resize(static_cast<std::size_t>(length));
    frame.insert(frame.begin(), kStartByte);
    EXPECT_EQ(frame, kRequestOnTheWire);
}

struct IdentityCase {
    std::vector<std::string> args;
    DeviceKey key;
    std::int64_t uid;
    std::uint8_t edition;
    std::uint16_t functions;
};

TEST(SimSensorAgreement, AnswersTheRequestWithTheIdentityItWasGiven)
{
    const DeviceKey defaultKey = applicationDefaultKey();
    const char* otherKeyHex = "00112233445566778899AABBCCDDEEFF";
    const IdentityCase cases[] = {
        {{"--uid", "0x0A01", "--edition", "6", "--functions", "0x123"}, defaultKey, 0x0A01, 6, 0x123},
        {{"--uid", "0x0A01", "--edition", "6", "--functions", "0x123", "--old-coding"},
         defaultKey,
         0x0A01,
         6,
         0x123},
        {{"--uid", "0x00F1E2D3C4B5A697", "--edition", "8", "--old-coding"},
         defaultKey,
         0x00F1E2D3C4B5A697,
         8,
         0},
        {{"--uid", "42", "--edition", "2", "--functions", "0xFFF"}, defaultKey, 42, 2, 0xFFF},
        {{"--uid", "7", "--edition", "7", "--key", otherKeyHex}, *ParseDeviceKey(otherKeyHex), 7, 7, 0},
    };
    for (const IdentityCase& c : cases) {
        std::string name;
        for (const std::string& arg : c.args)
            name += arg + " ";
        SCOPED_TRACE(name);
        SimProcess sim(ORVANE_SIM_SENSOR, c.args);
        ASSERT_TRUE(sim.openTty()) << sim.log();
        ContextRecorder r;
        r.context.key = c.key;
        ASSERT_TRUE(sim.send(kRequestOnTheWire)) << sim.log();
        ASSERT_TRUE(readInto(sim, r, [&] { return !r.deviceInfos.empty(); })) << sim.log();
        EXPECT_EQ(r.context.uid, c.uid) << sim.log();
        EXPECT_EQ(r.context.edition, c.edition) << sim.log();
        EXPECT_EQ(r.context.moduleFunctions, c.functions) << sim.log();
    }
}

TEST(SimSensorAgreement, OrientationCodesArrive)
{
    SimProcess sim(ORVANE_SIM_SENSOR, {"--orient", "3"});
    ASSERT_TRUE(sim.openTty()) << sim.log();
    ContextRecorder r;
    r.context.key = applicationDefaultKey();

    // --orient is sent after the first answer.
    ASSERT_TRUE(sim.send(kRequestOnTheWire));
    ASSERT_TRUE(readInto(sim, r, [&] { return r.orientations.size() == 1; })) << sim.log();
    EXPECT_EQ(r.deviceInfos.size(), 1u);

    ASSERT_TRUE(sim.command("orient 2"));
    ASSERT_TRUE(readInto(sim, r, [&] { return r.orientations.size() == 2; })) << sim.log();

    // Garbage, a frame in two writes and two frames in one write all arrive.
    ASSERT_TRUE(sim.command("garbage"));
    ASSERT_TRUE(sim.command("split"));
    ASSERT_TRUE(sim.command("orient 1"));
    ASSERT_TRUE(sim.command("double"));
    ASSERT_TRUE(sim.command("orient 4"));
    ASSERT_TRUE(readInto(sim, r, [&] { return r.orientations.size() == 5; })) << sim.log();
    EXPECT_EQ(r.orientations, (Bytes{3, 2, 1, 4, 4})) << sim.log();
    EXPECT_EQ(r.context.lastOrientationCode, 4);
}

// As a real sensor, --on-change reports only when the orientation changes.
TEST(SimSensorAgreement, OnChangeSendsAnOrientationOnlyWhenItChanges)
{
    SimProcess sim(ORVANE_SIM_SENSOR, {"--on-change", "--orient", "2"});
    ASSERT_TRUE(sim.openTty()) << sim.log();
    ContextRecorder r;
    r.context.key = applicationDefaultKey();
    ASSERT_TRUE(sim.send(kRequestOnTheWire));
    for (const char* command : {"orient 2", "orient 2", "orient 1", "orient 1", "orient 2", "orient 4"})
        ASSERT_TRUE(sim.command(command));
    ASSERT_TRUE(readInto(sim, r, [&] { return r.orientations.size() == 4; })) << sim.log();
    EXPECT_EQ(r.orientations, (Bytes{2, 1, 2, 4})) << sim.log();
}

TEST(SimSensorAgreement, SilentStopsAnswersAndInfoReportsUnasked)
{
    SimProcess sim(ORVANE_SIM_SENSOR, {"--silent", "--uid", "0x55"});
    ASSERT_TRUE(sim.openTty()) << sim.log();
    ContextRecorder r;
    r.context.key = applicationDefaultKey();

    ASSERT_TRUE(sim.send(kRequestOnTheWire));
    // The marker orientation comes after any answer to the request would.
    ASSERT_TRUE(sim.command("orient 1"));
    ASSERT_TRUE(readInto(sim, r, [&] { return !r.orientations.empty(); })) << sim.log();
    EXPECT_TRUE(r.deviceInfos.empty()) << sim.log();

    ASSERT_TRUE(sim.command("info"));
    ASSERT_TRUE(readInto(sim, r, [&] { return !r.deviceInfos.empty(); })) << sim.log();
    EXPECT_EQ(r.context.uid, 0x55);
}

TEST(SimSensorAgreement, QuitHangsUpTheTty)
{
    SimProcess sim(ORVANE_SIM_SENSOR, {});
    ASSERT_TRUE(sim.openTty()) << sim.log();
    ASSERT_TRUE(sim.command("quit"));
    EXPECT_EQ(sim.waitExit(), 0) << sim.log();
    EXPECT_TRUE(sim.waitHangup()) << sim.log();
}

TEST(SimSensorAgreement, RejectsAnEditionTheOlderCodingCannotCarry)
{
    SimProcess sim(ORVANE_SIM_SENSOR, {"--edition", "2", "--old-coding"});
    EXPECT_EQ(sim.waitExit(), 2) << sim.log();
    EXPECT_NE(sim.log().find("older coding"), std::string::npos) << sim.log();
}

} // namespace
