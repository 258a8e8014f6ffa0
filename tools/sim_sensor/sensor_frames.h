// Frames as the sensor sends them, start byte included.
#pragma once

#include "codec/protocol.h"

#include <cstdint>
#include <optional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct DeviceInfoReport {
    std::int64_t uid = 0; // 56 bits
    std::uint8_t edition = 0;
    std::uint16_t moduleFunctions = 0; // 12 bits
    bool olderCoding = false; // header 01 00 and the table for editions 0, 6, 7, 8
    std::uint8_t firstByte = 0; // payload byte 0
};

// The 4-bit edition field for the edition in the chosen coding, or nothing
// when that coding cannot express it (1 to 3 in the older coding; above 15).
std::optional<std::uint8_t> EditionField(std::uint8_t edition, bool olderCoding);

// Start byte, header (type, N = payload size, checksum high byte first) and
// payload. An odd-length frame always carries a zero checksum field, as does
// any frame when withChecksum is false.
Bytes MakeReportFrame(std::uint8_t firstHeaderByte, std::uint8_t secondHeaderByte, std::uint8_t type,
                      const Bytes& payload, bool withChecksum = true);

// The enciphered device-information report; nothing when the edition cannot
// be coded.
std::optional<Bytes> MakeDeviceInfoReportFrame(const DeviceInfoReport& report, const DeviceKey& key);

Bytes MakeOrientationReportFrame(std::uint8_t code);
