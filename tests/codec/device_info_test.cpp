// The decipher against independently computed vectors, and the decoding of
// device-information reports.

#include "block_encrypt.h"
#include "codec/protocol.h"
#include "context_recorder.h"
#include "sensor_frames.h"
#include "xxtea_vectors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const DeviceKey kTestKey{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

DeviceKey keyOf(const XxteaVector& v) { return {v.key[0], v.key[1], v.key[2], v.key[3]}; }

std::string words(const std::uint32_t* w)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08X %08X %08X", w[0], w[1], w[2]);
    return text;
}

TEST(BlockDecrypt, MatchesIndependentVectors)
{
    static_assert(kXxteaVectorRounds == 18);
    for (const XxteaVector& v : kXxteaVectors) {
        std::uint32_t block[3] = {v.cipher[0], v.cipher[1], v.cipher[2]};
        BlockDecrypt(block, keyOf(v));
        EXPECT_EQ(words(block), words(v.plain)) << "cipher " << words(v.cipher);
    }
}

TEST(BlockEncrypt, MatchesIndependentVectors)
{
    for (const XxteaVector& v : kXxteaVectors) {
        std::uint32_t block[3] = {v.plain[0], v.plain[1], v.plain[2]};
        BlockEncrypt(block, keyOf(v));
        EXPECT_EQ(words(block), words(v.cipher)) << "plain " << words(v.plain);
    }
}

// The payload words go on the wire big-endian.
Bytes payloadBytes(const std::uint32_t* w)
{
    Bytes p;
    for (int k = 0; k < 3; ++k)
        for (int shift = 24; shift >= 0; shift -= 8)
            p.push_back(static_cast<std::uint8_t>(w[k] >> shift));
    return p;
}

TEST(DeviceInfoDecode, DecodesAnIndependentlyEncipheredReport)
{
    for (const XxteaVector& v : kXxteaVectors) {
        SCOPED_TRACE("plain " + words(v.plain));
        ContextRecorder r;
        r.context.key = keyOf(v);
        const Bytes plain = payloadBytes(v.plain);
        ASSERT_EQ(r.feed(MakeReportFrame(0x01, 0x01, kTypeDeviceInfo, payloadBytes(v.cipher))), 1);

        std::int64_t uid = 0;
        for (int k = 7; k >= 1; --k)
            uid = uid * 256 + plain[k];
        ASSERT_EQ(r.deviceInfos.size(), 1u);
        EXPECT_EQ(r.deviceInfos[0].firstByte, plain[0]);
        EXPECT_EQ(r.context.uid, uid);
        EXPECT_EQ(r.context.moduleFunctions, (plain[8] & 0x0F) * 256 + plain[9]);
        EXPECT_EQ(r.context.edition, plain[8] >> 4);
    }
}

// A report frame whose deciphered payload is the given twelve bytes.
Bytes reportFrame(std::uint8_t first, std::uint8_t second, Bytes plain, const DeviceKey& key)
{
    std::uint32_t w[3];
    for (int k = 0; k < 3; ++k)
        w[k] = (std::uint32_t{plain[4 * k]} << 24) | (std::uint32_t{plain[4 * k + 1]} << 16) |
               (std::uint32_t{plain[4 * k + 2]} << 8) | plain[4 * k + 3];
    BlockEncrypt(w, key);
    return MakeReportFrame(first, second, kTypeDeviceInfo, payloadBytes(w));
}

TEST(DeviceInfoDecode, EditionCodings)
{
    struct Case {
        std::uint8_t first, second, p8, p9;
        std::uint8_t edition;
        std::uint16_t functions;
    };
    const Case cases[] = {
        {0x01, 0x00, 0x2A, 0x5C, 7, 0xA5C}, // older coding: 2 is edition 7
        {0x01, 0x01, 0x2A, 0x5C, 2, 0xA5C}, // newer coding: the field itself
        {0x01, 0x00, 0x0F, 0xFF, 0, 0xFFF},
        {0x01, 0x00, 0x10, 0x00, 6, 0x000},
        {0x01, 0x00, 0x30, 0x01, 8, 0x001},
        {0x01, 0x00, 0x45, 0x00, 4, 0x500}, // the older table stops at 3
        {0x01, 0x01, 0xF3, 0x21, 15, 0x321},
        {0x02, 0x00, 0x10, 0x00, 1, 0x000}, // older coding needs first byte 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "header " << int(c.first) << " " << int(c.second) << ", p[8] " << int(c.p8));
        ContextRecorder r;
        r.context.key = kTestKey;
        const Bytes plain = {0x5E, 1, 0, 0, 0, 0, 0, 0, c.p8, c.p9, 0xAB, 0xCD};
        ASSERT_EQ(r.feed(reportFrame(c.first, c.second, plain, kTestKey)), 1);
        EXPECT_EQ(r.context.edition, c.edition);
        EXPECT_EQ(r.context.moduleFunctions, c.functions);
        ASSERT_EQ(r.deviceInfos.size(), 1u);
        EXPECT_EQ(r.deviceInfos[0].firstByte, 0x5E);
        EXPECT_EQ(r.deviceInfos[0].edition, c.edition) << "stored before the callback runs";
    }
}

TEST(DeviceInfoDecode, UidIsLittleEndianFromPayloadByteOne)
{
    struct Case {
        Bytes uidBytes; // p[1..7]
        std::int64_t uid;
    };
    const Case cases[] = {
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, 0x0007060504030201},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00FFFFFFFFFFFFFF},
        {{0x01, 0x0A, 0, 0, 0, 0, 0}, 0x0A01},
    };
    for (const Case& c : cases) {
        ContextRecorder r;
        r.context.key = kTestKey;
        Bytes plain(12, 0);
        std::copy(c.uidBytes.begin(), c.uidBytes.end(), plain.begin() + 1);
        ASSERT_EQ(r.feed(reportFrame(0x01, 0x01, plain, kTestKey)), 1);
        EXPECT_EQ(r.context.uid, c.uid);
        ASSERT_EQ(r.deviceInfos.size(), 1u);
        EXPECT_EQ(r.deviceInfos[0].uid, c.uid);
    }
}

TEST(DeviceInfoDecode, ShortReportIsDroppedAndKeepsTheEarlierIdentity)
{
    ContextRecorder r;
    r.context.key = kTestKey;
    const Bytes full = reportFrame(0x01, 0x01, {0, 0x34, 0x12, 0, 0, 0, 0, 0, 0x61, 0x23, 0, 0}, kTestKey);
    ASSERT_EQ(r.feed(full), 1);
    ASSERT_EQ(r.context.uid, 0x1234);

    // Shorter reports would be deciphered partly from the earlier frame's bytes.
    for (std::size_t n : {11u, 4u, 1u}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const Bytes payload(full.begin() + 7, full.begin() + 7 + static_cast<long>(n));
        EXPECT_EQ(r.feed(MakeReportFrame(0x01, 0x01, kTypeDeviceInfo, payload)), 3);
        EXPECT_EQ(r.deviceInfos.size(), 1u);
        EXPECT_EQ(r.context.uid, 0x1234);
        EXPECT_EQ(r.context.edition, 6);
        EXPECT_EQ(r.context.moduleFunctions, 0x123);
    }
}

TEST(DeviceInfoDecode, LongerReportDecodesItsFirstTwelveBytes)
{
    ContextRecorder r;
    r.context.key = kTestKey;
    Bytes frame = reportFrame(0x01, 0x01, {0, 0x01, 0x0A, 0, 0, 0, 0, 0, 0x81, 0x02, 0, 0}, kTestKey);
    Bytes payload(frame.begin() + 7, frame.end());
    payload.insert(payload.end(), {0xDE, 0xAD});
    ASSERT_EQ(r.feed(MakeReportFrame(0x01, 0x01, kTypeDeviceInfo, payload)), 1);
    EXPECT_EQ(r.context.uid, 0x0A01);
    EXPECT_EQ(r.context.edition, 8);
    EXPECT_EQ(r.context.moduleFunctions, 0x102);
}

TEST(SensorFrames, DeviceInfoReportRoundTripsThroughTheCodec)
{
    struct Case {
        std::uint8_t edition;
        bool older;
    };
    for (const Case c : {Case{0, true}, Case{6, true}, Case{7, true}, Case{8, true}, Case{4, true},
                         Case{15, true}, Case{1, false}, Case{7, false}}) {
        SCOPED_TRACE(testing::Message() << "edition " << int(c.edition) << (c.older ? " older" : ""));
        const auto frame =
            MakeDeviceInfoReportFrame({0x00ABCDEF012345, c.edition, 0x9A5, c.older, 9}, kTestKey);
        ASSERT_TRUE(frame);
        ContextRecorder r;
        r.context.key = kTestKey;
        ASSERT_EQ(r.feed(*frame), 1);
        EXPECT_EQ(r.context.uid, 0x00ABCDEF012345);
        EXPECT_EQ(r.context.edition, c.edition);
        EXPECT_EQ(r.context.moduleFunctions, 0x9A5);
    }
    EXPECT_FALSE(MakeDeviceInfoReportFrame({1, 2, 0, true, 0}, kTestKey)) << "edition 2 has no older coding";
}

} // namespace
