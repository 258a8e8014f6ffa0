#include "codec/device_key.h"

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<DeviceKey> ParseDeviceKey(std::string_view hex)
{
    if (hex.size() != 32)
        return std::nullopt;
    DeviceKey key{};
    for (std::size_t i = 0; i < hex.size(); ++i) {
        const int digit = hexDigit(hex[i]);
        if (digit < 0)
            return std::nullopt;
        std::uint32_t& word = key[i / 8];
        word = (word << 4) | static_cast<std::uint32_t>(digit);
    }
    return key;
}

std::string FormatDeviceKey(const DeviceKey& key)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (const std::uint32_t word : key)
        for (int shift = 28; shift >= 0; shift -= 4)
            text.push_back(kDigits[(word >> shift) & 0xFu]);
    return text;
}
