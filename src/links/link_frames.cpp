#include "links/link_frames.h"

#include <array>
#include <cstdint>

namespace link_frames {

QByteArray deviceInfoRequest()
{
    std::array<std::uint8_t, 128> buffer{};
    std::int32_t capacity = static_cast<std::int32_t>(buffer.size());
    const std::int32_t length = MakeDeviceInfoRequest(buffer.data(), capacity, 0);
    if (length <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), length);
}

void feed(DataComingProcess_Param_& context, const QByteArray& data)
{
    // Longer than the receive buffer: fed in pieces, every frame dispatched.
    FeedReceivedBytes(context, reinterpret_cast<const std::uint8_t*>(data.constData()),
                      static_cast<std::size_t>(data.size()));
}

} // namespace link_frames
