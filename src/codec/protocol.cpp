#include "codec/protocol.h"

std::uint16_t CalcCheckSum(const std::uint8_t*, std::int32_t) { return 0; }
std::int32_t MakeDeviceInfoRequest(std::uint8_t*, std::int32_t&, std::uint8_t) { return 0; }
std::int32_t DataComingProcess(DataComingProcess_Param_&) { return 3; }
std::int32_t FrameDispatch(DataComingProcess_Param_&) { return 3; }
std::int32_t DeviceInfoDecode(DataComingProcess_Param_&) { return 1; }
void BlockDecrypt(std::uint32_t*, const DeviceKey&) {}
std::int32_t FeedReceivedBytes(DataComingProcess_Param_&, const std::uint8_t*, std::size_t)
{
    return 3;
}
