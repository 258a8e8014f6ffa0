// Checksum, request builder, reassembly and dispatch.

#include "codec/protocol.h"
#include "context_recorder.h"
#include "sensor_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Start byte; type 3, N = 1, checksum field zero, orientation code.
Bytes orientation(std::uint8_t code) { return {0x16, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, code}; }

struct ChecksumCase {
    const char* name;
    Bytes bytes;
    std::uint16_t expected;
};

TEST(CalcCheckSum, Table)
{
    const ChecksumCase cases[] = {
        {"empty", {}, 0xFFFF},
        {"FF FF", {0xFF, 0xFF}, 0x0000},
        {"one byte", {0x01}, 0x0000},
        {"odd length", {0x01, 0x01, 0x01}, 0x0000},
        {"request with its field zero", {0x01, 0x01, 0x01, 0x04, 0, 0, 0, 0, 0, 0}, 0xFDFA},
        {"one carry folded", {0x00, 0x01, 0xFF, 0xFF}, 0xFFFE},
        {"carry out of the first fold", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01}, 0xFFFE},
        {"words are big-endian", {0x12, 0x34}, 0xEDCB},
    };
    for (const ChecksumCase& c : cases)
        EXPECT_EQ(CalcCheckSum(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size())), c.expected)
            << c.name;
}

TEST(MakeDeviceInfoRequest, BuildsTheFrameWithItsChecksumLowByteFirst)
{
    struct Case {
        std::int32_t capacity;
        std::uint8_t sequence;
        Bytes frame;
    };
    const Case cases[] = {
        {10, 0, {0x01, 0x01, 0x01, 0x04, 0xFA, 0xFD, 0x00, 0x00, 0x00, 0x00}},
        {128, 0, {0x01, 0x01, 0x01, 0x04, 0xFA, 0xFD, 0x00, 0x00, 0x00, 0x00}},
        {10, 7, {0x01, 0x01, 0x01, 0x04, 0xFA, 0xF6, 0x07, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        Bytes buffer(128, 0xCC);
        std::int32_t capacity = c.capacity;
        ASSERT_EQ(MakeDeviceInfoRequest(buffer.data(), capacity, c.sequence), 10);
        EXPECT_EQ(capacity, c.capacity) << "the capacity is left as given";
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), c.frame);
        EXPECT_TRUE(std::all_of(buffer.begin() + 10, buffer.end(), [](auto b) { return b == 0xCC; }))
            << "nothing written past the frame";
    }
}

TEST(MakeDeviceInfoRequest, ShortBufferAsksForTheLengthAndWritesNothing)
{
    for (std::int32_t given : {9, 0, -1}) {
        Bytes buffer(16, 0xCC);
        std::int32_t capacity = given;
        EXPECT_EQ(MakeDeviceInfoRequest(buffer.data(), capacity, 0), 0);
        EXPECT_EQ(capacity, 10);
        EXPECT_EQ(buffer, Bytes(16, 0xCC));
    }
}

struct ReassemblyCase {
    const char* name;
    std::vector<Bytes> chunks;
    std::vector<std::int32_t> results; // one for each chunk
    Bytes orientations;
};

TEST(DataComingProcess, ReassemblyTable)
{
    const Bytes badChecksum = {0x16, 0x01, 0x01, 0x03, 0x02, 0x12, 0x34, 0x04, 0x00};
    // Frame 01 01 03 02 .. .. 03 00: words 0101 + 0302 + 0300 = 0703, so F8FC.
    const Bytes goodChecksum = {0x16, 0x01, 0x01, 0x03, 0x02, 0xF8, 0xFC, 0x03, 0x00};
    const Bytes swappedChecksum = {0x16, 0x01, 0x01, 0x03, 0x02, 0xFC, 0xF8, 0x03, 0x00};
    const Bytes oddWithChecksum = {0x16, 0x01, 0x01, 0x03, 0x01, 0x12, 0x34, 0x02};
    const Bytes zeroLength = {0x16, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00};
    const Bytes negativeLength = {0x16, 0x01, 0x01, 0x03, 0x80, 0x00, 0x00};
    const Bytes type5 = {0x16, 0x01, 0x01, 0x05, 0x01, 0x00, 0x00, 0x02};
    const Bytes twoFrames = concat({orientation(2), orientation(3)});

    const ReassemblyCase cases[] = {
        {"one frame", {orientation(2)}, {1}, {2}},
        {"empty chunk", {{}}, {3}, {}},
        {"garbage only", {{0xAA, 0xBB, 0x00}}, {2}, {}},
        {"leading garbage skipped", {concat({{0xAA, 0xBB}, orientation(2)})}, {1}, {2}},
        {"two frames in one chunk", {twoFrames}, {1}, {2, 3}},
        {"second frame completed in the next chunk",
         {Bytes(twoFrames.begin(), twoFrames.begin() + 11), Bytes(twoFrames.begin() + 11, twoFrames.end())},
         {1, 1},
         {2, 3}},
        {"good checksum, high byte first", {goodChecksum}, {1}, {3}},
        {"checksum read low byte first is wrong", {swappedChecksum}, {3}, {}},
        {"wrong checksum dropped, next chunk processed", {badChecksum, orientation(1)}, {3, 1}, {1}},
        {"wrong checksum between good frames",
         {concat({orientation(1), badChecksum, orientation(4)})},
         {1},
         {1, 4}},
        {"odd N with a checksum never passes", {oddWithChecksum}, {3}, {}},
        {"N = 0 ends at the header", {concat({zeroLength, orientation(2)})}, {1}, {2}},
        {"N = 0 alone", {zeroLength}, {3}, {}},
        {"N >= 128 is no length", {negativeLength}, {3}, {}},
        {"type 5 not handled", {type5}, {2}, {}},
        {"bytes between frames need a start byte",
         {concat({orientation(1), {0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03}})},
         {1},
         {1}},
    };
    for (const ReassemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ContextRecorder r;
        std::vector<std::int32_t> results;
        for (const Bytes& chunk : c.chunks)
            results.push_back(r.feed(chunk));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(r.orientations, c.orientations);
        if (!c.orientations.empty()) {
            EXPECT_EQ(r.context.lastOrientationCode, c.orientations.back());
        }
        EXPECT_EQ(r.context.fill, -1) << "hunting again after the last frame";
    }
}

TEST(DataComingProcess, FrameSplitAfterAnyByte)
{
    const Bytes frame = concat({{0xAA}, orientation(2)});
    for (std::size_t cut = 1; cut < frame.size(); ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        ContextRecorder r;
        EXPECT_EQ(r.feed(Bytes(frame.begin(), frame.begin() + cut)), 2);
        EXPECT_TRUE(r.orientations.empty());
        EXPECT_EQ(r.feed(Bytes(frame.begin() + cut, frame.end())), 1);
        EXPECT_EQ(r.orientations, Bytes{2});
    }
}

TEST(DataComingProcess, ReadsTheCountFromTheReceiveBuffer)
{
    ContextRecorder r;
    const Bytes frame = orientation(4);
    std::copy(frame.begin(), frame.end(), r.context.receiveBuffer.begin());
    r.context.receivedCount = static_cast<std::int32_t>(frame.size());
    EXPECT_EQ(DataComingProcess(r.context), 1);
    EXPECT_EQ(r.orientations, Bytes{4});

    r.context.receivedCount = -5;
    EXPECT_EQ(DataComingProcess(r.context), 2);
    r.context.receivedCount = 0;
    EXPECT_EQ(DataComingProcess(r.context), 3);
    EXPECT_EQ(r.orientations.size(), 1u);
}

TEST(DataComingProcess, LongestFramesAreCollectedWhole)
{
    // N = 127 (odd, so no checksum) and N = 126 (checksummed): 133 and 132
    // bytes, more than a signed byte can count.
    for (int n : {127, 126, 122}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        Bytes payload(static_cast<std::size_t>(n), 0x5A);
        payload[0] = 3;
        ContextRecorder r;
        const Bytes frame = MakeReportFrame(0x01, 0x01, kTypeOrientation, payload);
        // Split in the payload as well as whole.
        EXPECT_EQ(r.feed(frame), 1);
        EXPECT_EQ(r.feed(Bytes(frame.begin(), frame.begin() + 100)), 2);
        EXPECT_EQ(r.feed(Bytes(frame.begin() + 100, frame.end())), 1);
        EXPECT_EQ(r.orientations, (Bytes{3, 3}));
    }
}

TEST(FeedReceivedBytes, LongChunkIsProcessedInPiecesWithNothingLost)
{
    // 500 frames of 8 bytes with a garbage byte between them: 4500 bytes, so
    // frames straddle every 1024-byte piece boundary.
    Bytes chunk;
    Bytes expected;
    for (int k = 0; k < 500; ++k) {
        const auto code = static_cast<std::uint8_t>(1 + k % 4);
        chunk.push_back(0xEE);
        const Bytes frame = orientation(code);
        chunk.insert(chunk.end(), frame.begin(), frame.end());
        expected.push_back(code);
    }
    ASSERT_GT(chunk.size(), 4u * kReceiveBufferSize);
    ContextRecorder r;
    EXPECT_EQ(r.feed(chunk), 1);
    EXPECT_EQ(r.orientations, expected);
}

TEST(FrameDispatch, LedReportsReachTheirCallbacksOrNothing)
{
    const Bytes ledInfo =
        MakeReportFrame(0x01, 0x01, kTypeLedInfo, {0x11, 0x22, 0x33, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Bytes ledMode = MakeReportFrame(0x01, 0x01, kTypeLedMode, {0x44, 0x01});

    ContextRecorder serial;
    EXPECT_EQ(serial.feed(ledInfo), 1);
    EXPECT_EQ(serial.feed(ledMode), 1);
    ASSERT_EQ(serial.ledInfos.size(), 1u);
    EXPECT_EQ(serial.ledInfos[0].b0, 0x11);
    EXPECT_EQ(serial.ledInfos[0].b1, 0x22);
    EXPECT_EQ(serial.ledInfos[0].b2, 0x33);
    EXPECT_EQ(serial.ledInfos[0].rest, (std::array<std::uint8_t, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(serial.ledModes.size(), 1u);
    EXPECT_EQ(serial.ledModes[0], (std::array<std::uint8_t, 2>{0x44, 0x01}));

    ContextRecorder ble(/*withLedCallbacks=*/false);
    EXPECT_EQ(ble.feed(ledInfo), 1);
    EXPECT_EQ(ble.feed(ledMode), 1);
    EXPECT_TRUE(ble.orientations.empty());
    EXPECT_TRUE(ble.deviceInfos.empty());
}

} // namespace
