#include "platform/display/mutter_display_backend.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <algorithm>

#include "platform/display/angle_mapping.h"
#include "platform/display/display_log.h"
#include "platform/display/display_number.h"
#include "platform/display/monitor_layout.h"
#include "platform/display/rotate_result.h"

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString kInterface = QStringLiteral("org.gnome.Mutter.DisplayConfig");
constexpr int kCallTimeoutMs = 10000;
constexpr uint kMethodTemporary = 1;

QList<DisplayInfo> displaysOf(const MutterState& state)
{
    QList<DisplayInfo> out;
    for (const MutterMonitor& m : state.monitors) {
        const int li = state.logicalMonitorOf(m.connector);
        const MutterMode* mode = m.currentMode();
        if (li < 0 || !mode)
            continue; // switched off: nothing is shown there
        const MutterLogicalMonitor& lm = state.logicalMonitors.at(li);
        DisplayInfo d;
        d.connector = m.connector;
        d.vendor = m.vendor;
        d.product = m.product;
        d.serial = m.serial;
        d.geometry = QRect(QPoint(lm.x, lm.y),
                           monitor_layout::logicalSize(QSize(mode->width, mode->height), lm.transform,
                                                       lm.scale, state.logicalLayout()));
        d.angle = angle_mapping::angleForTransform(lm.transform).value_or(0);
        d.primary = lm.primary;
        out.append(d);
    }
    display_number::assign(out);
    return out;
}

bool isStaleSerial(const QDBusMessage& reply)
{
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
        && reply.errorMessage().contains(QLatin1String("stale"), Qt::CaseInsensitive);
}

} // namespace

MutterDisplayBackend::MutterDisplayBackend(const QDBusConnection& bus, QObject* parent)
    : DisplayBackend(parent), m_bus(bus)
{
    mutter_state::registerTypes();
    if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("MonitorsChanged"), this,
                       SLOT(onMonitorsChanged())))
        qCWarning(lcDisplay, "Mutter: cannot listen for MonitorsChanged: %s",
                  qPrintable(m_bus.lastError().message()));
}

bool MutterDisplayBackend::available(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(kService);
    return owned.isValid() && owned.value();
}

QString MutterDisplayBackend::name() const
{
    return QStringLiteral("mutter");
}

void MutterDisplayBackend::setBeforeApplyHook(std::function<void(std::uint32_t&)> hook)
{
    const std::lock_guard lock(m_hookLock);
    m_beforeApply = std::move(hook);
}

void MutterDisplayBackend::onMonitorsChanged()
{
    qCDebug(lcDisplay, "Mutter: monitors changed");
    emit screensChanged();
}

std::optional<MutterState> MutterDisplayBackend::readState(QString* error) const
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCurrentState"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *error = QStringLiteral("GetCurrentState failed: %1 (%2)").arg(reply.errorMessage(), reply.errorName());
        return std::nullopt;
    }
    return mutter_state::parse(reply, error);
}

QList<DisplayInfo> MutterDisplayBackend::screens()
{
    QString error;
    const std::optional<MutterState> state = readState(&error);
    if (!state) {
        qCWarning(lcDisplay, "Mutter: cannot list monitors: %s", qPrintable(error));
        return {};
    }
    return displaysOf(*state);
}

int MutterDisplayBackend::rotate(std::uint32_t number, int angle)
{
    const std::optional<int> target = angle_mapping::normalizedAngle(angle);
    if (!target) {
        qCWarning(lcDisplay, "Mutter: display %u: %d degrees is not a quarter turn, not rotating", number, angle);
        return rotate_result::BadAngle;
    }

    const std::lock_guard apply(m_applyLock);
    for (int attempt = 0;; ++attempt) {
        QString error;
        const std::optional<MutterState> state = readState(&error);
        if (!state) {
            qCWarning(lcDisplay, "Mutter: display %u: cannot rotate: %s", number, qPrintable(error));
            return rotate_result::Unreachable;
        }
        const QList<DisplayInfo> displays = displaysOf(*state);
        const auto it = std::find_if(displays.begin(), displays.end(),
                                     [&](const DisplayInfo& d) { return d.number == number; });
        if (it == displays.end()) {
            qCWarning(lcDisplay, "Mutter: display %u is not attached, not rotating", number);
            return rotate_result::NoSuchDisplay;
        }
        const DisplayInfo& display = *it;
        if (display.angle == *target) {
            qCInfo(lcDisplay, "Mutter: display %u (%s) is already at %d degrees", number,
                   qPrintable(display.connector), *target);
            return rotate_result::Ok;
        }

        QString why;
        const auto plan = mutter_state::planRotation(*state, display.connector,
                                                     *angle_mapping::transformForAngle(*target), &why);
        if (!plan) {
            qCWarning(lcDisplay, "Mutter: display %u (%s): cannot rotate: %s", number,
                      qPrintable(display.connector), qPrintable(why));
            return rotate_result::Unsupported;
        }

        std::uint32_t serial = state->serial;
        if (attempt == 0) {
            std::function<void(std::uint32_t&)> hook;
            {
                const std::lock_guard lock(m_hookLock);
                hook = m_beforeApply;
            }
            if (hook)
                hook(serial);
        }

        QVariantMap properties;
        if (state->supportsChangingLayoutMode)
            properties.insert(QStringLiteral("layout-mode"), QVariant::fromValue(uint(state->layoutMode)));
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("ApplyMonitorsConfig"));
        call << QVariant::fromValue(uint(serial)) << QVariant::fromValue(kMethodTemporary)
             << QVariant::fromValue(*plan) << properties;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ErrorMessage) {
            qCInfo(lcDisplay, "Mutter: display %u (%s) rotated from %d to %d degrees", number,
                   qPrintable(display.connector), display.angle, *target);
            return rotate_result::Ok;
        }
        if (isStaleSerial(reply) && attempt == 0) {
            qCInfo(lcDisplay, "Mutter: display %u (%s): configuration %u was stale, reading it again", number,
                   qPrintable(display.connector), serial);
            continue;
        }
        qCWarning(lcDisplay, "Mutter: display %u (%s): rotation from %d to %d degrees refused: %s (%s)", number,
                  qPrintable(display.connector), display.angle, *target, qPrintable(reply.errorMessage()),
                  qPrintable(reply.errorName()));
        return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
                || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            ? rotate_result::Unreachable
            : rotate_result::Refused;
    }
}
