#include "platform/display/mutter_state.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <mutex>

#include "platform/angle_mapping.h"
#include "platform/display/monitor_bounds.h"
#include "platform/display/monitor_layout.h"

const MutterMode* MutterMonitor::currentMode() const
{
    for (const MutterMode& m : modes) {
        if (m.current)
            return &m;
    }
    return nullptr;
}

const MutterMonitor* MutterState::monitor(const QString& connector) const
{
    for (const MutterMonitor& m : monitors) {
        if (m.connector == connector)
            return &m;
    }
    return nullptr;
}

int MutterState::logicalMonitorOf(const QString& connector) const
{
    for (int i = 0; i < logicalMonitors.size(); ++i) {
        if (logicalMonitors.at(i).connectors.contains(connector))
            return i;
    }
    return -1;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MutterMonitorAssignment& m)
{
    arg.beginStructure();
    arg << m.connector << m.modeId << m.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MutterMonitorAssignment& m)
{
    arg.beginStructure();
    arg >> m.connector >> m.modeId >> m.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MutterLogicalMonitorConfig& c)
{
    arg.beginStructure();
    arg << c.x << c.y << c.scale << uint(c.transform) << c.primary << c.monitors;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MutterLogicalMonitorConfig& c)
{
    uint transform = 0;
    arg.beginStructure();
    arg >> c.x >> c.y >> c.scale >> transform >> c.primary >> c.monitors;
    arg.endStructure();
    c.transform = transform;
    return arg;
}

namespace mutter_state {

namespace {

// (ssss): connector, vendor, product, serial
void readMonitorSpec(const QDBusArgument& arg, QString& connector, QString& vendor, QString& product,
                     QString& serial)
{
    arg.beginStructure();
    arg >> connector >> vendor >> product >> serial;
    arg.endStructure();
}

bool expectSignature(const QVariant& v, const char* signature, QString* error, const char* what)
{
    if (!v.canConvert<QDBusArgument>()) {
        *error = QStringLiteral("GetCurrentState: %1 is not a D-Bus structure").arg(QLatin1String(what));
        return false;
    }
    const QString got = v.value<QDBusArgument>().currentSignature();
    if (got != QLatin1String(signature)) {
        *error = QStringLiteral("GetCurrentState: %1 has signature %2, expected %3")
                     .arg(QLatin1String(what), got, QLatin1String(signature));
        return false;
    }
    return true;
}

} // namespace

void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<MutterMonitorAssignment>();
        qDBusRegisterMetaType<QList<MutterMonitorAssignment>>();
        qDBusRegisterMetaType<MutterLogicalMonitorConfig>();
        qDBusRegisterMetaType<QList<MutterLogicalMonitorConfig>>();
    });
}

std::optional<MutterState> parse(const QDBusMessage& reply, QString* error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    const QList<QVariant> args = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || args.size() != 4) {
        *error = QStringLiteral("GetCurrentState: unexpected reply (%1 arguments)").arg(args.size());
        return std::nullopt;
    }
    if (!expectSignature(args.at(1), "a((ssss)a(siiddada{sv})a{sv})", error, "the monitor list") ||
        !expectSignature(args.at(2), "a(iiduba(ssss)a{sv})", error, "the logical monitor list"))
        return std::nullopt;

    MutterState state;
    state.serial = args.at(0).toUInt();

    const QDBusArgument monitors = args.at(1).value<QDBusArgument>();
    monitors.beginArray();
    while (!monitors.atEnd()) {
        MutterMonitor m;
        monitors.beginStructure();
        readMonitorSpec(monitors, m.connector, m.vendor, m.product, m.serial);
        monitors.beginArray();
        while (!monitors.atEnd()) {
            MutterMode mode;
            double preferredScale = 0;
            QList<double> scales;
            QVariantMap props;
            monitors.beginStructure();
            monitors >> mode.id >> mode.width >> mode.height >> mode.refresh >> preferredScale >> scales >>
                props;
            monitors.endStructure();
            mode.current = props.value(QStringLiteral("is-current")).toBool();
            mode.preferred = props.value(QStringLiteral("is-preferred")).toBool();
            m.modes.append(mode);
        }
        monitors.endArray();
        QVariantMap props;
        monitors >> props;
        monitors.endStructure();
        m.displayName = props.value(QStringLiteral("display-name")).toString();
        if (const auto it = props.constFind(QStringLiteral("is-underscanning")); it != props.constEnd())
            m.underscanning = it->toBool();
        state.monitors.append(m);
    }
    monitors.endArray();

    const QDBusArgument logical = args.at(2).value<QDBusArgument>();
    logical.beginArray();
    while (!logical.atEnd()) {
        MutterLogicalMonitor lm;
        uint transform = 0;
        logical.beginStructure();
        logical >> lm.x >> lm.y >> lm.scale >> transform >> lm.primary;
        lm.transform = transform;
        logical.beginArray();
        while (!logical.atEnd()) {
            QString connector, vendor, product, serial;
            readMonitorSpec(logical, connector, vendor, product, serial);
            lm.connectors.append(connector);
        }
        logical.endArray();
        QVariantMap props;
        logical >> props;
        logical.endStructure();
        state.logicalMonitors.append(lm);
    }
    logical.endArray();

    QVariantMap props;
    if (args.at(3).canConvert<QDBusArgument>())
        args.at(3).value<QDBusArgument>() >> props;
    else
        props = args.at(3).toMap();
    if (props.contains(QStringLiteral("layout-mode")))
        state.layoutMode = props.value(QStringLiteral("layout-mode")).toUInt();
    state.supportsChangingLayoutMode = props.value(QStringLiteral("supports-changing-layout-mode")).toBool();

    for (const MutterLogicalMonitor& lm : std::as_const(state.logicalMonitors)) {
        QList<QSize> modes;
        for (const QString& connector : lm.connectors) {
            const MutterMonitor* m = state.monitor(connector);
            const MutterMode* mode = m ? m->currentMode() : nullptr;
            modes.append(mode ? QSize(mode->width, mode->height) : QSize());
        }
        if (modes.isEmpty())
            modes.append(QSize());
        for (const QSize& mode : std::as_const(modes)) {
            QString problem;
            if (!monitor_bounds::monitorRect(QPoint(lm.x, lm.y), mode, lm.transform, lm.scale,
                                             state.logicalLayout(), &problem)) {
                *error = QStringLiteral("GetCurrentState: malformed reply: %1").arg(problem);
                return std::nullopt;
            }
        }
    }
    return state;
}

std::optional<QList<MutterLogicalMonitorConfig>>
planRotation(const MutterState& state, const QString& connector, std::uint32_t turn, QString* why)
{
    QString scratch;
    if (!why)
        why = &scratch;
    const int target = state.logicalMonitorOf(connector);
    if (target < 0) {
        *why = QStringLiteral("monitor %1 is not shown in any logical monitor").arg(connector);
        return std::nullopt;
    }

    QList<MutterLogicalMonitorConfig> configs;
    QList<QRect> current;
    QList<QSize> next;
    for (int i = 0; i < state.logicalMonitors.size(); ++i) {
        const MutterLogicalMonitor& lm = state.logicalMonitors.at(i);
        MutterLogicalMonitorConfig c;
        c.scale = lm.scale;
        c.primary = lm.primary;
        c.transform = i == target ? angle_mapping::transformWithAngle(lm.transform, turn) : lm.transform;
        QSize modeSize;
        for (const QString& name : lm.connectors) {
            const MutterMonitor* m = state.monitor(name);
            const MutterMode* mode = m ? m->currentMode() : nullptr;
            if (!mode) {
                *why = QStringLiteral("monitor %1 has no current mode").arg(name);
                return std::nullopt;
            }
            if (modeSize.isEmpty())
                modeSize = QSize(mode->width, mode->height);
            // A configuration without it switches underscanning off: send back what the monitor has.
            QVariantMap properties;
            if (m->underscanning)
                properties.insert(QStringLiteral("enable_underscanning"), *m->underscanning);
            c.monitors.append({name, mode->id, properties});
        }
        current.append(QRect(QPoint(lm.x, lm.y), monitor_layout::logicalSize(modeSize, lm.transform, lm.scale,
                                                                             state.logicalLayout())));
        next.append(monitor_layout::logicalSize(modeSize, c.transform, lm.scale, state.logicalLayout()));
        configs.append(c);
    }

    const QList<QPoint> positions = monitor_layout::relayout(current, next);
    for (int i = 0; i < configs.size(); ++i) {
        configs[i].x = positions.at(i).x();
        configs[i].y = positions.at(i).y();
    }
    return configs;
}

QVariantList applyArguments(const MutterState& state, std::uint32_t serial,
                            const QList<MutterLogicalMonitorConfig>& plan)
{
    constexpr uint kMethodTemporary = 1;
    QVariantMap properties;
    if (state.supportsChangingLayoutMode)
        properties.insert(QStringLiteral("layout-mode"), QVariant::fromValue(uint(state.layoutMode)));
    return {QVariant::fromValue(uint(serial)), QVariant::fromValue(kMethodTemporary),
            QVariant::fromValue(plan), properties};
}

MutterState applied(MutterState state, const QList<MutterLogicalMonitorConfig>& plan)
{
    QList<MutterLogicalMonitor> logical;
    for (const MutterLogicalMonitorConfig& c : plan) {
        MutterLogicalMonitor lm;
        lm.x = c.x;
        lm.y = c.y;
        lm.scale = c.scale;
        lm.transform = c.transform;
        lm.primary = c.primary;
        for (const MutterMonitorAssignment& m : c.monitors)
            lm.connectors.append(m.connector);
        logical.append(lm);
    }
    state.logicalMonitors = logical;
    return state;
}

ApplyAnswer answerOf(const QDBusMessage& reply)
{
    const bool error = reply.type() == QDBusMessage::ErrorMessage;
    return answerOf(error, error ? reply.errorName() : QString(), error ? reply.errorMessage() : QString());
}

ApplyAnswer answerOf(bool error, const QString& errorName, const QString& errorMessage)
{
    if (!error)
        return ApplyAnswer::Applied;
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") &&
        errorMessage.contains(QLatin1String("stale"), Qt::CaseInsensitive))
        return ApplyAnswer::StaleSerial;
    static const QStringList noAnswer = {QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                         QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
                                         QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
                                         QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                         QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                         QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
    if (noAnswer.contains(errorName))
        return ApplyAnswer::NoAnswer;
    return ApplyAnswer::Refused;
}

} // namespace mutter_state
