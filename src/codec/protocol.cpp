#include "codec/protocol.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 18;

std::uint32_t readBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

void writeBigEndian32(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>(value >> 16);
    bytes[2] = static_cast<std::uint8_t>(value >> 8);
    bytes[3] = static_cast<std::uint8_t>(value);
}

// The payload length byte is signed: 0x80 and above read as negative.
int payloadLength(const DataComingProcess_Param_& context)
{
    return static_cast<std::int8_t>(context.frameBuffer[3]);
}

std::uint32_t mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, unsigned p, unsigned e,
                 const DeviceKey& key)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

} // namespace

std::uint16_t CalcCheckSum(const std::uint8_t* bytes, std::int32_t length)
{
    if (length % 2 != 0)
        return 0;
    std::uint32_t sum = 0;
    for (std::int32_t k = 0; k < length / 2; ++k)
        sum += std::uint32_t{bytes[2 * k]} * 256u + bytes[2 * k + 1];
    sum = (sum & 0xFFFFu) + (sum >> 16);
    sum = sum + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFFu);
}

std::int32_t MakeDeviceInfoRequest(std::uint8_t* destination, std::int32_t& capacity, std::uint8_t sequence)
{
    if (destination == nullptr || capacity < kDeviceInfoRequestLength) {
        capacity = kDeviceInfoRequestLength;
        return 0;
    }
    std::memset(destination, 0, kDeviceInfoRequestLength);
    destination[0] = 0x01;
    destination[1] = 0x01;
    destination[2] = kTypeDeviceInfo;
    destination[3] = 4;
    destination[6] = sequence;
    // Sent low byte first; received frames carry it high byte first.
    const std::uint16_t checksum = CalcCheckSum(destination, kDeviceInfoRequestLength);
    destination[4] = static_cast<std::uint8_t>(checksum & 0xFFu);
    destination[5] = static_cast<std::uint8_t>(checksum >> 8);
    return kDeviceInfoRequestLength;
}

std::int32_t DataComingProcess(DataComingProcess_Param_& context)
{
    if (context.receivedCount == 0)
        return 3;
    if (context.receivedCount < 0)
        return 2;
    // A count beyond the buffer would read past it; take what the buffer holds.
    const int count = std::min<int>(context.receivedCount, kReceiveBufferSize);
    const std::uint8_t* chunk = context.receiveBuffer.data();
    std::uint8_t* frame = context.frameBuffer.data();

    std::int32_t result = 2;
    int i = 0;
    while (i < count) {
        if (context.fill < 0) {
            if (chunk[i] == kStartByte)
                context.fill = 0;
            ++i;
            continue;
        }
        const int fill = context.fill;
        const int wanted = fill < kFrameHeaderSize ? kFrameHeaderSize - fill
                                                   : payloadLength(context) + kFrameHeaderSize - fill;
        const int n = std::min(wanted, count - i);
        std::memcpy(frame + fill, chunk + i, static_cast<std::size_t>(n));
        context.fill = static_cast<std::int16_t>(fill + n);
        i += n;

        if (context.fill < kFrameHeaderSize)
            continue;
        if (fill < kFrameHeaderSize) {
            context.firstHeaderByte = frame[0];
            context.secondHeaderByte = frame[1];
        }
        const int length = payloadLength(context);
        if (length <= 0 || context.fill == length + kFrameHeaderSize) {
            // Back to hunting before the callbacks run, so the next frame in
            // this chunk starts afresh whatever they do.
            context.fill = -1;
            result = FrameDispatch(context);
        }
    }
    return result;
}

std::int32_t FrameDispatch(DataComingProcess_Param_& context)
{
    std::uint8_t* f = context.frameBuffer.data();
    const int length = payloadLength(context);
    if (length <= 0)
        return 3;

    const std::uint16_t stored = static_cast<std::uint16_t>(f[4] * 256 + f[5]);
    if (stored != 0) {
        f[4] = 0;
        f[5] = 0;
        if (CalcCheckSum(f, length + kFrameHeaderSize) != stored)
            return 3;
    }

    switch (f[2]) {
    case kTypeDeviceInfo: return DeviceInfoDecode(context);
    case kTypeLedInfo:
        if (context.onLedInfo)
            context.onLedInfo(context.owner, f[6], f[7], f[8], &f[9]);
        return 1;
    case kTypeOrientation:
        context.lastOrientationCode = f[6];
        if (context.onOrientation)
            context.onOrientation(context.owner, f[6]);
        return 1;
    case kTypeLedMode:
        if (context.onLedMode)
            context.onLedMode(context.owner, f[6], f[7]);
        return 1;
    default: return 2;
    }
}

std::int32_t DeviceInfoDecode(DataComingProcess_Param_& context)
{
    if (payloadLength(context) < kDeviceInfoPayloadLength)
        return 3;
    std::uint8_t* p = context.frameBuffer.data() + kFrameHeaderSize;

    std::uint32_t words[3] = {readBigEndian32(p), readBigEndian32(p + 4), readBigEndian32(p + 8)};
    BlockDecrypt(words, context.key);
    for (int k = 0; k < 3; ++k)
        writeBigEndian32(p + 4 * k, words[k]);

    std::int64_t uid = 0;
    for (int k = 7; k >= 1; --k)
        uid = (uid << 8) | p[k];

    const auto functions = static_cast<std::uint16_t>((p[8] & 0x0F) * 256 + p[9]);

    const std::uint8_t coded = p[8] >> 4;
    std::uint8_t edition = coded;
    const bool olderCoding = context.firstHeaderByte == 1 && context.secondHeaderByte == 0;
    if (olderCoding && coded <= 3) {
        static constexpr std::uint8_t kOlderEditions[4] = {0, 6, 7, 8};
        edition = kOlderEditions[coded];
    }

    context.edition = edition;
    context.moduleFunctions = functions;
    context.uid = uid;
    if (context.onDeviceInfo)
        context.onDeviceInfo(context.owner, p[0]);
    return 1;
}

void BlockDecrypt(std::uint32_t v[3], const DeviceKey& key)
{
    constexpr unsigned n = 3;
    std::uint32_t sum = kRounds * kDelta;
    std::uint32_t y = v[0];
    std::uint32_t z = 0;
    for (int round = 0; round < kRounds; ++round) {
        const unsigned e = (sum >> 2) & 3u;
        unsigned p = n - 1;
        for (; p > 0; --p) {
            z = v[p - 1];
            v[p] -= mx(sum, y, z, p, e, key);
            y = v[p];
        }
        z = v[n - 1];
        v[0] -= mx(sum, y, z, p, e, key);
        y = v[0];
        sum -= kDelta;
    }
}

std::int32_t FeedReceivedBytes(DataComingProcess_Param_& context, const std::uint8_t* bytes,
                               std::size_t length)
{
    if (length == 0 || bytes == nullptr) {
        context.receivedCount = 0;
        return DataComingProcess(context);
    }
    // Reports the last frame completed, as one big chunk would.
    std::int32_t result = 2;
    while (length > 0) {
        const std::size_t piece = std::min<std::size_t>(length, kReceiveBufferSize);
        std::memcpy(context.receiveBuffer.data(), bytes, piece);
        context.receivedCount = static_cast<std::int32_t>(piece);
        const std::int32_t pieceResult = DataComingProcess(context);
        if (pieceResult != 2)
            result = pieceResult;
        bytes += piece;
        length -= piece;
    }
    return result;
}
