// The state that org.gnome.Mutter.DisplayConfig reports (GetCurrentState) and the
// configuration it takes (ApplyMonitorsConfig), with the pure rule that turns one
// monitor while keeping every other monitor's mode, scale, transform and primary flag.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <optional>

class QDBusMessage;

struct MutterMode {
    QString id;
    int width = 0;
    int height = 0;
    double refresh = 0;
    bool current = false;
    bool preferred = false;
};

struct MutterMonitor {
    QString connector;
    QString vendor;
    QString product;
    QString serial;
    QList<MutterMode> modes;
    QString displayName;
    // "is-underscanning", reported only where the monitor can underscan at all.
    std::optional<bool> underscanning;

    const MutterMode* currentMode() const;
};

struct MutterLogicalMonitor {
    int x = 0;
    int y = 0;
    double scale = 1.0;
    std::uint32_t transform = 0;
    bool primary = false;
    QStringList connectors; // the monitors shown in this logical monitor
};

struct MutterState {
    std::uint32_t serial = 0;
    QList<MutterMonitor> monitors;
    QList<MutterLogicalMonitor> logicalMonitors;
    std::uint32_t layoutMode = 1; // 1 logical (sizes divided by scale), 2 physical
    bool supportsChangingLayoutMode = false;

    const MutterMonitor* monitor(const QString& connector) const;
    // Index into logicalMonitors of the one showing the connector, or -1.
    int logicalMonitorOf(const QString& connector) const;
    bool logicalLayout() const { return layoutMode != 2; }
};

// One entry of ApplyMonitorsConfig's a(iiduba(ssa{sv})).
struct MutterMonitorAssignment {
    QString connector;
    QString modeId;
    QVariantMap properties;
};

struct MutterLogicalMonitorConfig {
    int x = 0;
    int y = 0;
    double scale = 1.0;
    std::uint32_t transform = 0;
    bool primary = false;
    QList<MutterMonitorAssignment> monitors;
};

Q_DECLARE_METATYPE(MutterMonitorAssignment)
Q_DECLARE_METATYPE(MutterLogicalMonitorConfig)

QDBusArgument& operator<<(QDBusArgument& arg, const MutterMonitorAssignment& m);
const QDBusArgument& operator>>(const QDBusArgument& arg, MutterMonitorAssignment& m);
QDBusArgument& operator<<(QDBusArgument& arg, const MutterLogicalMonitorConfig& c);
const QDBusArgument& operator>>(const QDBusArgument& arg, MutterLogicalMonitorConfig& c);

namespace mutter_state {

// Registers the D-Bus types above once per process; safe from any thread.
void registerTypes();

// Reads a GetCurrentState reply. On a malformed reply returns nothing and says why.
std::optional<MutterState> parse(const QDBusMessage& reply, QString* error);

// The full configuration that gives the logical monitor showing `connector` the turn
// `turn` (0..3; a flip is kept), keeps everything else of every logical monitor and
// recomputes every position so the layout stays adjacent. Nothing, with a reason,
// when the connector is not shown or a monitor has no current mode.
std::optional<QList<MutterLogicalMonitorConfig>>
planRotation(const MutterState& state, const QString& connector, std::uint32_t turn, QString* why);

// ApplyMonitorsConfig's arguments for a plan, against the configuration `serial`:
// applied for this session only, with the layout mode where Mutter lets it change.
QVariantList applyArguments(const MutterState& state, std::uint32_t serial,
                            const QList<MutterLogicalMonitorConfig>& plan);

// What the state is once a plan is in place, until Mutter tells its own.
MutterState applied(MutterState state, const QList<MutterLogicalMonitorConfig>& plan);

// What an answer to ApplyMonitorsConfig means: a stale serial is read again and
// tried once more; no answer (none in time, nobody there) is the service's fault.
enum class ApplyAnswer { Applied, StaleSerial, NoAnswer, Refused };
ApplyAnswer answerOf(const QDBusMessage& reply);
ApplyAnswer answerOf(bool error, const QString& errorName, const QString& errorMessage);

} // namespace mutter_state
