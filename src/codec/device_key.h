// The device key as text: 32 hexadecimal digits, 16 bytes, read as four
// big-endian words. Plain C++, no Qt.
#pragma once

#include "codec/protocol.h"

#include <optional>
#include <string>
#include <string_view>

// The key words for the text, or nothing when it is not exactly 32 hex digits
// (either case; no spaces, no "0x").
std::optional<DeviceKey> ParseDeviceKey(std::string_view hex);

// The 32 upper-case hex digits of the key.
std::string FormatDeviceKey(const DeviceKey& key);
