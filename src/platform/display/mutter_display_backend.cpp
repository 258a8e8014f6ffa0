#include "platform/display/mutter_display_backend.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <algorithm>

#include "platform/angle_mapping.h"
#include "platform/display_log.h"
#include "platform/display/display_number.h"
#include "platform/display/monitor_layout.h"
#include "platform/display/mutter_apply_message.h"
#include "platform/log_safe.h"
#include "platform/rotate_result.h"

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString kInterface = QStringLiteral("org.gnome.Mutter.DisplayConfig");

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

} // namespace

MutterDisplayBackend::MutterDisplayBackend(const QDBusConnection& bus, QObject* parent)
    : DisplayBackend(parent), m_bus(bus), m_applyBus(new MainLoopBus({}, this))
{
    mutter_state::registerTypes();
    if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("MonitorsChanged"), this,
                       SLOT(onMonitorsChanged())))
        qCWarning(lcDisplay, "Mutter: cannot listen for MonitorsChanged: %s",
                  qPrintable(m_bus.lastError().message()));
    m_owner = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { onOwnerChanged(newOwner); });
    // An apply may take two calls (a stale serial is read again): each gives up
    // by itself first.
    Timing timing;
    timing.applyTimeoutMs = 3 * callTimeoutMs();
    timing.probeIntervalMs = callTimeoutMs();
    setTiming(timing);

    // The first state is read as every later one: a stopped compositor holds only
    // its own displays, which are listed once it answers.
    startedConnecting();
    readState();
}

bool MutterDisplayBackend::available(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(kService);
    return owned.isValid() && owned.value();
}

QString MutterDisplayBackend::name() const { return QStringLiteral("mutter"); }

QString MutterDisplayBackend::serviceDescription() const { return QStringLiteral("Mutter's DisplayConfig"); }

void MutterDisplayBackend::setBeforeApplyHook(std::function<void(std::uint32_t&)> hook)
{
    const std::lock_guard lock(m_hookLock);
    m_beforeApply = std::move(hook);
}

QList<DisplayInfo> MutterDisplayBackend::screens()
{
    const std::lock_guard lock(m_stateLock);
    return m_displays;
}

void MutterDisplayBackend::onMonitorsChanged()
{
    qCDebug(lcDisplay, "Mutter: monitors changed");
    readState();
}

void MutterDisplayBackend::onOwnerChanged(const QString& newOwner)
{
    if (newOwner.isEmpty()) {
        qCWarning(lcDisplay, "Mutter: %s left the bus; keeping its last %lld monitors until it is back",
                  qPrintable(kService), static_cast<long long>(screens().size()));
        connectionLost();
        return;
    }
    qCInfo(lcDisplay, "Mutter: %s is owned by %s now; reading its monitors", qPrintable(kService),
           qPrintable(newOwner));
    readState();
}

void MutterDisplayBackend::readState(std::function<void()> then)
{
    if (then)
        m_afterNextRead.push_back(std::move(then));
    if (m_readInFlight) {
        m_readAgain = true;
        return;
    }
    m_readInFlight = true;
    m_afterRead = std::exchange(m_afterNextRead, {});
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCurrentState"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_readInFlight = false;
        const std::vector<std::function<void()>> waiting = std::exchange(m_afterRead, {});
        takeStateReply(w->reply());
        if (m_readAgain) {
            m_readAgain = false;
            readState();
        }
        for (const auto& f : waiting)
            f();
    });
}

void MutterDisplayBackend::takeStateReply(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (mutter_state::answerOf(reply) == mutter_state::ApplyAnswer::NoAnswer) {
            noteNoAnswer(reply.errorName(), reply.errorMessage(), "GetCurrentState");
        } else {
            qCWarning(lcDisplay, "Mutter: cannot list monitors: GetCurrentState failed: %s (%s)",
                      qPrintable(reply.errorMessage()), qPrintable(reply.errorName()));
            serviceAnswered(); // with an error, but it answers: asking again changes nothing
        }
        return;
    }
    QString error;
    const std::optional<MutterState> state = mutter_state::parse(reply, &error);
    if (!state) {
        qCWarning(lcDisplay, "Mutter: cannot list monitors: %s", qPrintable(error));
        serviceAnswered();
        return;
    }
    setState(*state);
    emit screensChanged();
    serviceAnswered();
}

void MutterDisplayBackend::setState(const MutterState& state)
{
    QList<DisplayInfo> displays = displaysOf(state);
    {
        const std::lock_guard lock(m_stateLock);
        m_state = state;
        m_displays = std::move(displays);
    }
    prepareApplies(state);
}

void MutterDisplayBackend::prepareApplies(const MutterState& state)
{
    m_prepared.clear();
    for (const MutterLogicalMonitor& lm : state.logicalMonitors) {
        for (const QString& connector : lm.connectors) {
            for (std::uint32_t transform = 0; transform < 4; ++transform) {
                if (transform == (lm.transform & 3u))
                    continue; // at that turn already: nothing is sent
                QString why;
                auto plan = mutter_state::planRotation(state, connector, transform, &why);
                if (!plan)
                    continue; // said when a turn asks for it
                MainLoopBus::Message message =
                    mutter_apply_message::make(*m_applyBus, state, state.serial, *plan);
                if (!message)
                    return; // the connection is not open: made at the turn
                m_prepared.push_back({connector, transform, state.serial, m_applyBus->generation(),
                                      std::move(*plan), std::move(message)});
            }
        }
    }
}

std::optional<MutterDisplayBackend::PreparedApply>
MutterDisplayBackend::takePrepared(const QString& connector, std::uint32_t transform, std::uint32_t serial)
{
    const auto it = std::find_if(m_prepared.begin(), m_prepared.end(), [&](const PreparedApply& p) {
        return p.connector == connector && p.transform == transform && p.serial == serial &&
               p.busGeneration == m_applyBus->generation() && m_applyBus->isOpen();
    });
    if (it == m_prepared.end())
        return std::nullopt;
    PreparedApply taken = std::move(*it);
    m_prepared.erase(it);
    return taken;
}

void MutterDisplayBackend::noteNoAnswer(const QString& errorName, const QString& errorMessage,
                                        const char* what)
{
    if (answering() || serviceState() == ServiceState::Connecting)
        qCWarning(lcDisplay,
                  "Mutter: %s got no answer (%s: %s); keeping the last %lld monitors and asking again "
                  "every %d ms",
                  what, qPrintable(errorName), qPrintable(errorMessage),
                  static_cast<long long>(screens().size()), callTimeoutMs());
    serviceNotAnswering();
}

void MutterDisplayBackend::probe()
{
    if (!m_readInFlight)
        readState();
}

std::optional<int> MutterDisplayBackend::rotationTimedOut()
{
    ++m_applyGeneration;
    return std::nullopt;
}

int MutterDisplayBackend::startRotation(std::uint32_t number, int target)
{
    return sendApply(number, target, 0);
}

int MutterDisplayBackend::sendApply(std::uint32_t number, int angle, int attempt)
{
    const std::optional<int> target = angle_mapping::normalizedAngle(angle);
    if (!target)
        return rotate_result::BadAngle; // checked before it came here
    if (!answering()) {
        qCWarning(lcDisplay, "Mutter: display %u: the display service is not answering, not rotating now",
                  number);
        return rotate_result::Unreachable;
    }
    std::optional<MutterState> state;
    QList<DisplayInfo> displays;
    {
        const std::lock_guard lock(m_stateLock);
        state = m_state;
        displays = m_displays;
    }
    if (!state) {
        qCWarning(lcDisplay, "Mutter: display %u: no monitor list yet, cannot rotate", number);
        return rotate_result::Unreachable;
    }
    int ended = rotate_result::Ok;
    const std::optional<DisplayInfo> found = displayToTurn(number, *target, &ended, &displays);
    if (!found)
        return ended;
    const DisplayInfo display = *found;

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

    const std::uint32_t transform = *angle_mapping::transformForAngle(*target);
    std::optional<PreparedApply> apply = takePrepared(display.connector, transform, serial);
    if (!apply) {
        QString why;
        auto plan = mutter_state::planRotation(*state, display.connector, transform, &why);
        if (!plan) {
            qCWarning(lcDisplay, "Mutter: display %u (%s): cannot rotate: %s", number,
                      qPrintable(logSafe(display.connector)), qPrintable(why));
            return rotate_result::Unsupported;
        }
        MainLoopBus::Message message = mutter_apply_message::make(*m_applyBus, *state, serial, *plan);
        apply = PreparedApply{display.connector,        transform,        serial,
                              m_applyBus->generation(), std::move(*plan), std::move(message)};
    }

    const Turn turn{number, angle, attempt, display.angle, display.connector, serial, std::move(apply->plan)};
    const bool sent =
        m_applyBus->call(std::move(apply->message), callTimeoutMs(),
                         [this, turn, generation = m_applyGeneration](const MainLoopBus::Reply& reply) {
                             if (generation == m_applyGeneration) // else given up already
                                 takeApplyReply(reply, turn);
                         });
    if (!sent) {
        qCWarning(lcDisplay, "Mutter: display %u (%s): the rotation to %d degrees could not be sent", number,
                  qPrintable(logSafe(display.connector)), *target);
        return rotate_result::Unreachable;
    }
    noteRequestSent(number, *target);
    return Pending;
}

void MutterDisplayBackend::takeApplyReply(const MainLoopBus::Reply& reply, const Turn& turn)
{
    const std::uint32_t number = turn.number;
    const int angle = turn.angle;
    const int from = turn.from;
    const QString& connector = turn.connector;
    switch (mutter_state::answerOf(reply.error, reply.errorName, reply.errorMessage)) {
    case mutter_state::ApplyAnswer::Applied: {
        qCInfo(lcDisplay, "Mutter: display %u (%s) rotated from %d to %d degrees", number,
               qPrintable(logSafe(connector)), from, angle);
        // Mutter's MonitorsChanged follows; until its state is read, the
        // next turn plans from what was just applied.
        std::optional<MutterState> now;
        {
            const std::lock_guard lock(m_stateLock);
            now = m_state;
        }
        if (now)
            setState(mutter_state::applied(*now, turn.plan));
        finishRotation(rotate_result::Ok);
        return;
    }
    case mutter_state::ApplyAnswer::StaleSerial:
        if (turn.attempt == 0) {
            qCInfo(lcDisplay, "Mutter: display %u (%s): configuration %u was stale, reading it again", number,
                   qPrintable(logSafe(connector)), turn.serial);
            readState([this, number, angle, generation = m_applyGeneration] {
                if (generation != m_applyGeneration)
                    return;
                const int result = sendApply(number, angle, 1);
                if (result != Pending)
                    finishRotation(result);
            });
            return;
        }
        break;
    case mutter_state::ApplyAnswer::NoAnswer:
        qCWarning(lcDisplay, "Mutter: display %u (%s): no answer to the rotation from %d to %d degrees",
                  number, qPrintable(logSafe(connector)), from, angle);
        noteNoAnswer(reply.errorName, reply.errorMessage, "ApplyMonitorsConfig");
        finishRotation(rotate_result::Unreachable);
        return;
    case mutter_state::ApplyAnswer::Refused: break;
    }
    qCWarning(lcDisplay, "Mutter: display %u (%s): rotation from %d to %d degrees refused: %s (%s)", number,
              qPrintable(logSafe(connector)), from, angle, qPrintable(logSafe(reply.errorMessage)),
              qPrintable(logSafe(reply.errorName)));
    finishRotation(rotate_result::Refused);
}
