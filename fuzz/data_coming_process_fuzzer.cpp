// Feeds arbitrary byte streams through the reassembler in chunks of varying
// size and checks that its state stays within its buffers.
//
// Input: byte 0 picks the chunk size (0: the whole rest as one chunk, longer
// than the receive buffer when the input is); the rest is the stream.

#include "codec/protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

volatile std::uint32_t g_sink = 0;

void onOrientation(void*, std::uint8_t code) { g_sink = g_sink + code; }
void onDeviceInfo(void* owner, std::uint8_t firstByte)
{
    const auto& context = *static_cast<const DataComingProcess_Param_*>(owner);
    g_sink = g_sink + firstByte + static_cast<std::uint32_t>(context.uid) + context.edition +
             context.moduleFunctions;
}
void onLedInfo(void*, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t* rest)
{
    std::uint32_t sum = b0 + b1 + b2;
    for (int i = 0; i < 9; ++i) // the nine bytes an LED report carries after byte 2
        sum += rest[i];
    g_sink = g_sink + sum;
}
void onLedMode(void*, std::uint8_t b0, std::uint8_t b1) { g_sink = g_sink + b0 + b1; }

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] == 0 ? size : data[0];
    ++data;
    --size;

    auto* context = new DataComingProcess_Param_;
    context->owner = context;
    context->key = {0x5A656E74, 0x61536E73, 0x724B6579, 0x31323334};
    context->onOrientation = onOrientation;
    context->onDeviceInfo = onDeviceInfo;
    // Odd selectors leave the LED callbacks empty, as a BLE link does.
    if (chunk % 2 == 0) {
        context->onLedInfo = onLedInfo;
        context->onLedMode = onLedMode;
    }

    while (size > 0) {
        const std::size_t piece = std::min(chunk, size);
        const std::int32_t result = FeedReceivedBytes(*context, data, piece);
        check(result >= 1 && result <= 3);
        check(context->fill >= -1 && context->fill < 6 + 128);
        check(context->uid >= 0 && context->uid < (std::int64_t{1} << 56));
        check(context->moduleFunctions <= 0xFFF && context->edition <= 15);
        data += piece;
        size -= piece;
    }
    delete context;
    return 0;
}
