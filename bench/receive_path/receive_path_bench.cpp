// How fast the receive path takes a sensor's byte stream apart: a stream of
// orientation reports with a device-information report now and then, fed in
// chunks of the sizes a serial port (a few bytes) and a burst (a whole buffer
// and more) deliver.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "codec/device_key.h"
#include "sensor_frames.h"

namespace {

const DeviceKey kKey = *ParseDeviceKey("5A656E7461536E73724B657931323334");

// About 64 KiB of frames: every 32nd one a device-information report.
Bytes sensorStream()
{
    Bytes stream;
    DeviceInfoReport info;
    info.uid = 0x0A01;
    info.edition = 6;
    for (int i = 0; stream.size() < 64 * 1024; ++i) {
        const Bytes frame = i % 32 == 0 ? *MakeDeviceInfoReportFrame(info, kKey)
                                        : MakeOrientationReportFrame(std::uint8_t(1 + i % 4));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

struct Counts {
    std::int64_t orientations = 0;
    std::int64_t reports = 0;
};

void BM_FeedReceivedBytes(benchmark::State& state)
{
    const Bytes stream = sensorStream();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    Counts counts;
    DataComingProcess_Param_ context;
    context.owner = &counts;
    context.key = kKey;
    context.onOrientation = [](void* owner, std::uint8_t) { ++static_cast<Counts*>(owner)->orientations; };
    context.onDeviceInfo = [](void* owner, std::uint8_t) { ++static_cast<Counts*>(owner)->reports; };

    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            const std::size_t n = std::min(chunk, stream.size() - at);
            benchmark::DoNotOptimize(FeedReceivedBytes(context, stream.data() + at, n));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
    state.counters["frames"] =
        benchmark::Counter(double(counts.orientations + counts.reports), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FeedReceivedBytes)->Arg(1)->Arg(8)->Arg(64)->Arg(1024)->Arg(4096);

void BM_BlockDecrypt(benchmark::State& state)
{
    std::uint32_t words[3] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u};
    for (auto _ : state) {
        BlockDecrypt(words, kKey);
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_BlockDecrypt);

} // namespace

BENCHMARK_MAIN();
