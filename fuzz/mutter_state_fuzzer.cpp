// The reader of mutter's GetCurrentState reply: the monitors, their modes and
// properties, the logical monitors and the layout, as the input makes them;
// now and then a part of another type than mutter's, as a broken or
// hostile service may send.
#include <QDBusArgument>
#include <QDBusMetaType>

#include "dbus_delivery.h"
#include "fuzz_support.h"
#include "platform/display/mutter_state.h"

namespace {

const char* const kConnectors[] = {"DP-1", "HDMI-1", "eDP-1", ""};
const char* const kModeProperties[] = {"is-current", "is-preferred", "is-interlaced"};
const char* const kMonitorProperties[] = {"display-name", "is-underscanning", "is-builtin",
                                          "min-refresh-rate"};
const char* const kStateProperties[] = {"layout-mode", "supports-changing-layout-mode",
                                        "global-scale-required"};

struct MonitorId {
    QString connector, vendor, product, serial;
};
struct Mode {
    QString id;
    int width = 0, height = 0;
    double refresh = 0, preferredScale = 0;
    QList<double> scales;
    QVariantMap properties;
};
struct Monitor {
    MonitorId id;
    QList<Mode> modes;
    QVariantMap properties;
};
struct Logical {
    int x = 0, y = 0;
    double scale = 1;
    uint transform = 0;
    bool primary = false;
    QList<MonitorId> monitors;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& a, const MonitorId& s)
{
    a.beginStructure();
    a << s.connector << s.vendor << s.product << s.serial;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const Mode& m)
{
    a.beginStructure();
    a << m.id << m.width << m.height << m.refresh << m.preferredScale << m.scales << m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const Monitor& m)
{
    a.beginStructure();
    a << m.id << m.modes << m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const Logical& l)
{
    a.beginStructure();
    a << l.x << l.y << l.scale << l.transform << l.primary << l.monitors << l.properties;
    a.endStructure();
    return a;
}
// Written only; a reader of them is not needed.
template <typename T> const QDBusArgument& operator>>(const QDBusArgument& a, T&) { return a; }

} // namespace

Q_DECLARE_METATYPE(MonitorId)
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(Monitor)
Q_DECLARE_METATYPE(Logical)

namespace {

MonitorId monitorIdOf(fuzz::Input& in)
{
    static const char* const vendors[] = {"DEL", "GSM", "MetaProducts Inc."};
    return MonitorId{in.text(kConnectors), in.text(vendors), QString::fromUtf8(in.bytes(16)),
                     QString::fromUtf8(in.bytes(16))};
}

QList<Monitor> monitorsOf(fuzz::Input& in)
{
    QList<Monitor> monitors;
    for (unsigned i = in.pick(4); i > 0; --i) {
        Monitor m{monitorIdOf(in), {}, fuzz::propertiesOf(in, kMonitorProperties)};
        for (unsigned j = in.pick(4); j > 0; --j) {
            Mode mode;
            mode.id = QString::fromUtf8(in.bytes(12));
            mode.width = in.take<qint16>();
            mode.height = in.take<qint16>();
            mode.refresh = in.take<float>();
            mode.preferredScale = in.take<float>();
            for (unsigned k = in.pick(3); k > 0; --k)
                mode.scales.append(in.take<float>());
            mode.properties = fuzz::propertiesOf(in, kModeProperties);
            m.modes.append(mode);
        }
        monitors.append(m);
    }
    return monitors;
}

QList<Logical> logicalMonitorsOf(fuzz::Input& in)
{
    QList<Logical> logical;
    for (unsigned i = in.pick(4); i > 0; --i) {
        Logical l;
        l.x = in.take<qint16>();
        l.y = in.take<qint16>();
        l.scale = in.take<float>();
        l.transform = in.take<std::uint8_t>();
        l.primary = in.take<bool>();
        for (unsigned j = in.pick(3); j > 0; --j)
            l.monitors.append(monitorIdOf(in));
        l.properties = fuzz::propertiesOf(in, kMonitorProperties);
        logical.append(l);
    }
    return logical;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        mutter_state::registerTypes();
        qDBusRegisterMetaType<MonitorId>();
        qDBusRegisterMetaType<QList<MonitorId>>();
        qDBusRegisterMetaType<Mode>();
        qDBusRegisterMetaType<QList<Mode>>();
        qDBusRegisterMetaType<Monitor>();
        qDBusRegisterMetaType<QList<Monitor>>();
        qDBusRegisterMetaType<Logical>();
        qDBusRegisterMetaType<QList<Logical>>();
        return true;
    }();
    static_cast<void>(registered);

    fuzz::Input in(data, size);
    QDBusMessage call =
        fuzz::callToSelf(QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("GetCurrentState"));
    const unsigned odd = in.pick(16); // which part, if any, is of another type
    call << in.take<quint32>();
    if (odd == 1)
        call << QVariant::fromValue(logicalMonitorsOf(in));
    else
        call << QVariant::fromValue(monitorsOf(in));
    if (odd == 2)
        call << QVariant::fromValue(QList<MonitorId>{monitorIdOf(in)});
    else
        call << QVariant::fromValue(logicalMonitorsOf(in));
    if (odd == 3)
        call << QVariant::fromValue(fuzz::variantOf(in));
    else
        call << fuzz::propertiesOf(in, kStateProperties);
    if (odd == 4)
        call << in.take<bool>();

    const fuzz::Delivery delivery = fuzz::delivered(call);
    fuzz::check(delivery.reply.type() == QDBusMessage::ReplyMessage);
    QString error;
    const std::optional<MutterState> state = mutter_state::parse(delivery.reply, &error);
    if (state)
        for (const MutterLogicalMonitor& lm : std::as_const(state->logicalMonitors))
            state->logicalMonitorOf(lm.connectors.value(0));
    else
        fuzz::check(!error.isEmpty());
    return 0;
}
