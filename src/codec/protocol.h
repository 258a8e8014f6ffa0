// The sensor wire protocol: frames, checksum, reassembly, dispatch and the
// deciphering of the device-information report. Plain C++, no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr std::uint8_t kStartByte = 0x16;
inline constexpr int kReceiveBufferSize = 1024;
inline constexpr int kFrameBufferSize = 256;
inline constexpr int kDeviceInfoRequestLength = 10;
inline constexpr int kFrameHeaderSize = 6;
// The enciphered part of a device-information report.
inline constexpr int kDeviceInfoPayloadLength = 12;

// Message types, sensor to application (type 1 is also the request).
inline constexpr std::uint8_t kTypeDeviceInfo = 1;
inline constexpr std::uint8_t kTypeLedInfo = 2;
inline constexpr std::uint8_t kTypeOrientation = 3;
inline constexpr std::uint8_t kTypeLedMode = 4;

// Connection types carried in RegDeviceParam.
inline constexpr std::int32_t kConnectionSerial = 0;
inline constexpr std::int32_t kConnectionBle = 2;

// Whether a connection type came over BLE: types 1 and 2 both do.
constexpr bool isBleConnection(std::int32_t connectionType)
{
    return static_cast<std::uint32_t>(connectionType - 1) < 2u;
}

using DeviceKey = std::array<std::uint32_t, 4>;

using OrientationCallback = void (*)(void* owner, std::uint8_t code);
using DeviceInfoCallback = void (*)(void* owner, std::uint8_t firstByte);
using LedInfoCallback = void (*)(void* owner, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                                 std::uint8_t* rest);
using LedModeCallback = void (*)(void* owner, std::uint8_t b0, std::uint8_t b1);

// The per-link protocol context.
struct DataComingProcess_Param_ {
    std::uint32_t instanceId = 0;
    std::int32_t spare0 = 0;
    std::array<std::uint8_t, kReceiveBufferSize> receiveBuffer{};
    std::int32_t receivedCount = 0;
    // Frame bytes collected so far; -1: hunting for the start byte. Wider than a
    // byte because the longest frame (N = 127) is 133 bytes long.
    std::int16_t fill = -1;
    std::uint8_t firstHeaderByte = 0;
    std::uint8_t secondHeaderByte = 0;
    std::uint8_t edition = 0;
    std::uint16_t moduleFunctions = 0;
    std::uint8_t lastOrientationCode = 0;
    std::array<std::uint8_t, kFrameBufferSize> frameBuffer{};
    std::int64_t uid = 0;
    std::uint32_t spare1 = 0;
    void* owner = nullptr;
    OrientationCallback onOrientation = nullptr;
    DeviceInfoCallback onDeviceInfo = nullptr;
    LedInfoCallback onLedInfo = nullptr;
    LedModeCallback onLedMode = nullptr;
    DeviceKey key{}; // the device key the report is deciphered with
};

// The identity of a reported sensor, handed to registration.
struct RegDeviceParam {
    std::uint32_t instanceId = 0;
    std::int32_t connectionType = kConnectionSerial;
    std::int64_t uid = 0;
    std::uint8_t edition = 0;
    std::uint16_t moduleFunctions = 0;
    std::string bleIdentifier; // empty for a serial link
};

std::uint16_t CalcCheckSum(const std::uint8_t* bytes, std::int32_t length);
std::int32_t MakeDeviceInfoRequest(std::uint8_t* destination, std::int32_t& capacity, std::uint8_t sequence);

// Results: 1 handled, 2 incomplete or unhandled type, 3 nothing to do or bad frame.
//
// Runs over the receivedCount bytes in receiveBuffer and dispatches every frame
// completed in them, in order; a partly collected frame waits for the next
// chunk. Returns 3 for an empty chunk, 2 when no frame was completed, else the
// result of the last frame dispatched.
std::int32_t DataComingProcess(DataComingProcess_Param_& context);
// Checks and dispatches the complete frame in frameBuffer by message type.
std::int32_t FrameDispatch(DataComingProcess_Param_& context);
// Deciphers and decodes the device-information report in frameBuffer, stores
// edition, module functions and UID and calls onDeviceInfo. A report with
// fewer than 12 payload bytes is dropped (result 3): its identity would be
// read from bytes of an earlier frame.
std::int32_t DeviceInfoDecode(DataComingProcess_Param_& context);
// 18-round XXTEA decipher of three words in place.
void BlockDecrypt(std::uint32_t v[3], const DeviceKey& key);

// Feeds a chunk of any length: copies it into the receive buffer piece by piece
// and runs DataComingProcess on each piece. Returns the last result.
std::int32_t FeedReceivedBytes(DataComingProcess_Param_& context, const std::uint8_t* bytes,
                               std::size_t length);
