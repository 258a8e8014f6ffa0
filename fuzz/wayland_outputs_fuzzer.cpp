// The readers of KWin's and wlroots' output state: each output's identity
// (KWin's from its base64 EDID, else from its name, make, model and UUID),
// its rectangle from corner, mode, transform and scale, its angle, and the
// display numbers of the whole list. Checks what the display table relies on:
// rectangles that do not overflow, and numbers that are never 0, distinct,
// and (outputs named once each) the same whatever the order of the list.
#include <QSet>
#include <algorithm>

#include "fuzz_input.h"
#include "fuzz_support.h"
#include "platform/angle_mapping.h"
#include "platform/display/display_number.h"
#include "platform/display/kde_display_backend.h"
#include "platform/display/monitor_bounds.h"

namespace {

const char* const kNames[] = {"DP-1", "HDMI-A-1", "eDP-1", ""};
const char* const kMakes[] = {"Dell Inc.", "Goldstar Company Ltd", "unknown", ""};
const char* const kSerials[] = {"", "unknown", "0x00000000", "7MT0185A0XPL"};

std::optional<DisplayInfo> outputOf(fuzz::Input& in)
{
    const bool fromKde = in.take<bool>();
    const QString name = in.text(kNames);
    const QString make = in.text(kMakes);
    const QString model = QString::fromUtf8(in.bytes(16));
    const QString serial = in.text(kSerials);
    DisplayInfo d;
    if (fromKde) {
        d = KdeDisplayBackend::identity(QByteArray::fromBase64(in.bytes(200)), name, make, model, serial);
    } else {
        d.connector = name;
        d.vendor = make;
        d.product = model;
        d.serial = serial;
    }
    const QPoint corner(in.take<std::int32_t>() >> in.pick(32), in.take<std::int32_t>() >> in.pick(32));
    const QSize mode(in.take<std::int16_t>(), in.take<std::int16_t>());
    const std::uint32_t transform = in.pick(2) ? in.pick(8) : in.take<std::uint32_t>();
    const double scale = in.take<std::int32_t>() / 256.0; // a wl_fixed_t
    QString problem;
    const std::optional<QRect> rect =
        monitor_bounds::monitorRect(corner, mode, transform, scale, in.take<bool>(), &problem);
    if (!rect) {
        fuzz::check(!problem.isEmpty());
        return std::nullopt;
    }
    const qint64 right = qint64(rect->x()) + rect->width();
    const qint64 bottom = qint64(rect->y()) + rect->height();
    fuzz::check(right <= std::numeric_limits<int>::max() && bottom <= std::numeric_limits<int>::max());
    d.geometry = *rect;
    d.angle = angle_mapping::angleForTransform(transform).value_or(0);
    fuzz::check(d.angle == 0 || d.angle == 90 || d.angle == 180 || d.angle == 270);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    QList<DisplayInfo> outputs;
    for (unsigned i = in.pick(7); i > 0; --i)
        if (const std::optional<DisplayInfo> d = outputOf(in))
            outputs.append(*d);

    QList<DisplayInfo> reversed(outputs.crbegin(), outputs.crend());
    display_number::assign(outputs);
    display_number::assign(reversed);
    QSet<QString> connectors;
    QSet<std::uint32_t> numbers;
    for (const DisplayInfo& d : std::as_const(outputs)) {
        fuzz::check(d.number != 0);
        connectors.insert(d.connector);
        numbers.insert(d.number);
    }
    fuzz::check(numbers.size() == outputs.size());
    // A compositor names each output once; only then is the order of no account.
    if (connectors.size() == outputs.size())
        for (qsizetype i = 0; i < outputs.size(); ++i)
            fuzz::check(reversed[outputs.size() - 1 - i].number == outputs[i].number);
    return 0;
}
