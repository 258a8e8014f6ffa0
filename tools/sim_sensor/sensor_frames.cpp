#include "sensor_frames.h"

#include <algorithm>

#include "block_encrypt.h"

std::optional<std::uint8_t> EditionField(std::uint8_t edition, bool olderCoding)
{
    if (olderCoding) {
        switch (edition) {
        case 0: return 0;
        case 6: return 1;
        case 7: return 2;
        case 8: return 3;
        case 1:
        case 2:
        case 3: return std::nullopt;
        default: break;
        }
    }
    if (edition > 15)
        return std::nullopt;
    return edition;
}

Bytes MakeReportFrame(std::uint8_t firstHeaderByte, std::uint8_t secondHeaderByte, std::uint8_t type,
                      const Bytes& payload, bool withChecksum)
{
    // Start byte first; the frame proper follows it. Sized once and filled by
    // index: GCC 12 misreads vector inserts here at -O2.
    Bytes frame(payload.size() + 7, 0);
    frame[0] = kStartByte;
    frame[1] = firstHeaderByte;
    frame[2] = secondHeaderByte;
    frame[3] = type;
    frame[4] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), frame.begin() + 7);
    const std::size_t length = frame.size() - 1;
    if (withChecksum && length % 2 == 0) {
        const std::uint16_t checksum = CalcCheckSum(frame.data() + 1, static_cast<std::int32_t>(length));
        frame[5] = static_cast<std::uint8_t>(checksum >> 8);
        frame[6] = static_cast<std::uint8_t>(checksum & 0xFFu);
    }
    return frame;
}

std::optional<Bytes> MakeDeviceInfoReportFrame(const DeviceInfoReport& report, const DeviceKey& key)
{
    const auto field = EditionField(report.edition, report.olderCoding);
    if (!field)
        return std::nullopt;
    Bytes p(kDeviceInfoPayloadLength, 0);
    p[0] = report.firstByte;
    for (int k = 1; k <= 7; ++k)
        p[k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(report.uid) >> (8 * (k - 1)));
    p[8] = static_cast<std::uint8_t>((*field << 4) | ((report.moduleFunctions >> 8) & 0x0F));
    p[9] = static_cast<std::uint8_t>(report.moduleFunctions & 0xFF);

    std::uint32_t words[3];
    for (int k = 0; k < 3; ++k)
        words[k] = (std::uint32_t{p[4 * k]} << 24) | (std::uint32_t{p[4 * k + 1]} << 16) |
                   (std::uint32_t{p[4 * k + 2]} << 8) | p[4 * k + 3];
    BlockEncrypt(words, key);
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 4; ++b)
            p[4 * k + b] = static_cast<std::uint8_t>(words[k] >> (24 - 8 * b));

    return MakeReportFrame(0x01, report.olderCoding ? 0x00 : 0x01, kTypeDeviceInfo, p);
}

Bytes MakeOrientationReportFrame(std::uint8_t code)
{
    return MakeReportFrame(0x01, 0x01, kTypeOrientation, Bytes{code});
}
