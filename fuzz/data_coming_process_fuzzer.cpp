// Feeds arbitrary byte streams through the reassembler in chunks of varying
// size and checks that its state stays within its buffers, and what it
// accepts: a frame whose checksum field is set and wrong never yields a
// report (a chunk yields no more reports than it has good frames), and a device-information frame yields the
// UID it carries.
//
// Input: byte 0 picks the chunk size (0: the whole rest as one chunk, longer
// than the receive buffer when the input is); the rest is the stream. The
// stream's first bytes also make up a device-information report (UID,
// edition, functions) that is sent whole, then with a wrong checksum.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/protocol.h"
#include "fuzz_support.h"
#include "sensor_frames.h"

namespace {

const DeviceKey kKey = {0x5A656E74, 0x61536E73, 0x724B6579, 0x31323334};

struct Reports {
    int count = 0; // of every kind
    int deviceInfos = 0;
    std::int64_t uid = 0; // as the last device information had it
};

void onOrientation(void* owner, std::uint8_t) { ++static_cast<Reports*>(owner)->count; }
void onLedInfo(void* owner, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t* rest)
{
    volatile std::uint8_t last = rest[8]; // the nine bytes an LED report carries after byte 2
    static_cast<void>(last);
    ++static_cast<Reports*>(owner)->count;
}
void onLedMode(void* owner, std::uint8_t, std::uint8_t) { ++static_cast<Reports*>(owner)->count; }

// The frames of a stream as the reassembler should see them, kept apart from
// the codec on purpose: every frame that begins with a start byte.
class ReferenceFrames {
public:
    // How many frames completed in this chunk may yield a report: those with
    // a length in range and a checksum field that is zero or right.
    int goodFramesIn(const std::uint8_t* bytes, std::size_t size)
    {
        int good = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (!m_collecting) {
                m_collecting = bytes[i] == 0x16;
                m_frame.clear();
                continue;
            }
            m_frame.push_back(bytes[i]);
            if (complete()) {
                m_collecting = false;
                good += bad() ? 0 : 1;
            }
        }
        return good;
    }

private:
    int length() const { return static_cast<std::int8_t>(m_frame[3]); }
    bool complete() const
    {
        return m_frame.size() >= 6 && (length() <= 0 || m_frame.size() == std::size_t(length()) + 6);
    }
    bool bad() const
    {
        if (length() <= 0)
            return true;
        const int field = m_frame[4] * 256 + m_frame[5];
        if (field == 0)
            return false;
        std::vector<std::uint8_t> zeroed = m_frame;
        zeroed[4] = zeroed[5] = 0;
        return CalcCheckSum(zeroed.data(), static_cast<std::int32_t>(zeroed.size())) != field;
    }

    bool m_collecting = false;
    std::vector<std::uint8_t> m_frame;
};

DataComingProcess_Param_* newContext(Reports& reports, bool withLed)
{
    auto* context = new DataComingProcess_Param_;
    context->owner = &reports;
    context->key = kKey;
    context->onOrientation = onOrientation;
    context->onDeviceInfo = [](void* owner, std::uint8_t) {
        auto& r = *static_cast<Reports*>(owner);
        ++r.count;
        ++r.deviceInfos;
    };
    if (withLed) {
        context->onLedInfo = onLedInfo;
        context->onLedMode = onLedMode;
    }
    return context;
}

// Feeds the stream in pieces of `chunk`, checking the context after each.
void feed(DataComingProcess_Param_& context, Reports& reports, const std::uint8_t* data, std::size_t size,
          std::size_t chunk)
{
    ReferenceFrames reference;
    while (size > 0) {
        const std::size_t piece = std::min(chunk, size);
        const int before = reports.count;
        const std::int32_t result = FeedReceivedBytes(context, data, piece);
        const int good = reference.goodFramesIn(data, piece);
        fuzz::check(result >= 1 && result <= 3);
        fuzz::check(context.fill >= -1 && context.fill < 6 + 128);
        fuzz::check(context.uid >= 0 && context.uid < (std::int64_t{1} << 56));
        fuzz::check(context.moduleFunctions <= 0xFFF && context.edition <= 15);
        fuzz::check(reports.count - before <= good);
        if (reports.deviceInfos > 0)
            reports.uid = context.uid;
        data += piece;
        size -= piece;
    }
}

void feed(DataComingProcess_Param_& context, Reports& reports, const Bytes& bytes, std::size_t chunk)
{
    feed(context, reports, bytes.data(), bytes.size(), chunk);
}

// The device information the input's first bytes describe.
DeviceInfoReport reportOf(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t b[10] = {};
    std::memcpy(b, data, std::min(size, sizeof b));
    DeviceInfoReport report;
    for (int i = 0; i < 7; ++i)
        report.uid |= std::int64_t{b[i]} << (8 * i);
    report.olderCoding = (b[7] & 0x80) != 0;
    report.edition = b[7] & 0x0F;
    report.moduleFunctions = static_cast<std::uint16_t>((b[8] & 0x0F) << 8 | b[9]);
    return report;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] == 0 ? size : data[0];
    ++data;
    --size;

    Reports streamReports;
    DataComingProcess_Param_* context = newContext(streamReports, chunk % 2 == 0);
    feed(*context, streamReports, data, size, chunk);
    delete context;

    DeviceInfoReport report = reportOf(data, size);
    std::optional<Bytes> frame = MakeDeviceInfoReportFrame(report, kKey);
    if (!frame) {
        report.olderCoding = false;
        frame = MakeDeviceInfoReportFrame(report, kKey);
    }
    fuzz::check(frame.has_value());
    const std::size_t frameChunk = std::max<std::size_t>(1, chunk % 16);
    // Whole: the UID it carries. Checksum bytes are 5 and 6, after the start byte.
    Reports whole;
    context = newContext(whole, true);
    feed(*context, whole, *frame, frameChunk);
    fuzz::check(whole.deviceInfos == 1 && whole.uid == report.uid);
    delete context;
    // With a checksum off by one: nothing.
    Bytes broken = *frame;
    if (broken[5] != 0 || broken[6] != 0) {
        broken[6] = static_cast<std::uint8_t>(broken[6] ^ (1u << (chunk % 8)));
        if (broken[5] == 0 && broken[6] == 0)
            broken[5] = 1; // a zero field is not checked at all
        Reports none;
        context = newContext(none, true);
        feed(*context, none, broken, frameChunk);
        fuzz::check(none.count == 0);
        delete context;
    }
    return 0;
}
