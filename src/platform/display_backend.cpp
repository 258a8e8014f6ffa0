/*
 * Runs display turns one at a time and tracks whether the service can take them. A request passes
 * through enqueue() to startNext(), which calls startRotation(); the outcome comes back at once,
 * or through finishRotation(), the Apply timer or connectionLost(), and report() posts it. Turns
 * that end unreachable while answering() is false wait in m_unmade until setState() or
 * screensChanged() feeds them back to enqueue(). Only the atomics may be touched from other
 * threads, so requestRotation() and queueScreensChanged() post to the backend's own. The service
 * state must change before a turn is ended, because holding it depends on answering().
 */
#include "platform/display_backend.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>

#include "platform/angle_mapping.h"
#include "platform/display_log.h"
#include "platform/rotate_result.h"
#include "platform/latency_trace.h"
#include "platform/log_safe.h"

namespace {

// The backend's own clock: a single-shot Qt timer per kind, on the backend's thread.
class QtBackendTimers : public BackendTimers {
public:
    // The callback reads fired when the timer runs out, so it can be set after construction; until
    // then a timeout does nothing.
    explicit QtBackendTimers(QObject* owner)
    {
        for (std::size_t i = 0; i < m_timers.size(); ++i) {
            m_timers[i] = new QTimer(owner);
            m_timers[i]->setSingleShot(true);
            QObject::connect(m_timers[i], &QTimer::timeout, owner, [this, i] {
                if (fired)
                    fired(static_cast<Kind>(i));
            });
        }
    }
    ~QtBackendTimers() override
    {
        // Replaced by a test's timers: none of these may fire into a deleted object.
        for (QTimer* timer : m_timers)
            delete timer;
    }
    QtBackendTimers(const QtBackendTimers&) = delete;
    QtBackendTimers& operator=(const QtBackendTimers&) = delete;
    void start(Kind kind, int ms) override { m_timers.at(static_cast<std::size_t>(kind))->start(ms); }
    void stop(Kind kind) override { m_timers.at(static_cast<std::size_t>(kind))->stop(); }

private:
    // Indexed by the value of Kind, so the size must match its enumerators: with a sixth one, at()
    // would throw in start() and stop().
    std::array<QTimer*, 5> m_timers{}; // children of the backend, deleted with these timers
};

const char* stateName(DisplayBackend::ServiceState state)
{
    switch (state) {
    case DisplayBackend::ServiceState::Connecting: return "is being connected to";
    case DisplayBackend::ServiceState::Answering: return "answers";
    case DisplayBackend::ServiceState::NotAnswering: return "is not answering";
    case DisplayBackend::ServiceState::Gone: return "is gone";
    }
    return "?";
}

} // namespace

DisplayBackend::DisplayBackend(QObject* parent) : QObject(parent)
{
    setTimers(std::make_unique<QtBackendTimers>(this));
    // A service that is back may list a display a moment after it answers.
    connect(this, &DisplayBackend::screensChanged, this, &DisplayBackend::makeTurnsNotMade);
}

DisplayBackend::~DisplayBackend() = default;

void DisplayBackend::setTimers(std::unique_ptr<BackendTimers> timers)
{
    m_timers = std::move(timers);
    m_timers->fired = [this](BackendTimers::Kind kind) { onTimer(kind); };
}

void DisplayBackend::requestRotation(std::uint32_t number, int angle)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [this, number, angle] {
                enqueue({number, angle});
            },
            Qt::QueuedConnection);
        return;
    }
    enqueue({number, angle});
}

void DisplayBackend::queueScreensChanged()
{
    if (!m_changeQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so a change reported while the receivers run queues
                // another emission instead of being lost.
                m_changeQueued = false;
                emit screensChanged();
            },
            Qt::QueuedConnection);
    }
}

// Matches number and angle, so another turn's outcome does not end the wait. Running out of time
// returns Unreachable but cancels nothing: the turn may still be made. A waiting request replaced
// by a newer angle gets no outcome of its own, so waiting for it can last the whole time-out.
int DisplayBackend::rotate(std::uint32_t number, int angle, int timeoutMs)
{
    std::optional<int> result;
    QEventLoop loop;
    const QMetaObject::Connection done =
        connect(this, &DisplayBackend::rotationFinished, &loop, [&](std::uint32_t n, int a, int r) {
            if (n == number && a == angle && !result) {
                result = r;
                loop.quit();
            }
        });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    requestRotation(number, angle);
    if (!result)
        loop.exec();
    disconnect(done);
    return result.value_or(rotate_result::Unreachable);
}

bool DisplayBackend::waitUntilAnswering(int timeoutMs)
{
    if (answering())
        return true;
    QEventLoop loop;
    // A first connection made within its grace emits nothing: look now and then.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (answering())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return answering();
}

// While the service does not answer, an older unmade turn stays in m_unmade until startNext()
// holds the new one over it.
void DisplayBackend::enqueue(Turn turn)
{
    if (answering())
        m_unmade.erase(turn.number); // a newer turn of the display replaces one not made
    // Searched before the turn in flight is compared: with 90 in flight and 0 waiting, a new 90
    // must overwrite the 0, or the display would end at 0.
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(),
                                      [&](const Turn& t) { return t.number == turn.number; });
    if (waiting != m_waiting.end()) {
        qCInfo(lcDisplay, "%s: display %u: the waiting turn to %d degrees is replaced by one to %d degrees",
               qPrintable(name()), turn.number, waiting->angle, turn.angle);
        waiting->angle = turn.angle;
        return;
    }
    if (m_inFlight && m_inFlight->number == turn.number && m_inFlight->angle == turn.angle) {
        // Its outcome, reported for the same display and angle, answers this one too.
        qCDebug(lcDisplay, "%s: display %u: the turn to %d degrees in flight already asks for that",
                qPrintable(name()), turn.number, turn.angle);
        return;
    }
    m_waiting.push_back(turn);
    startNext();
}

void DisplayBackend::startNext()
{
    // A result known at once comes back here through report(); the loop, not
    // recursion, then starts the next turn.
    if (m_starting)
        return;
    m_starting = true;
    while (!m_inFlight && !m_waiting.empty()) {
        const Turn turn = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        // The turn keeps the angle as it was asked for, since rotate() matches the outcome on it;
        // only the backend gets the normalized target.
        const std::optional<int> target = angle_mapping::normalizedAngle(turn.angle);
        if (!target) {
            qCWarning(lcDisplay, "%s: display %u: %d degrees is not a quarter turn, not rotating",
                      qPrintable(name()), turn.number, turn.angle);
            report(turn, rotate_result::BadAngle);
            continue;
        }
        // The failure is reported even though the turn is held. After serviceUnusable() no answer
        // is expected any more, so nothing is held.
        if (!answering()) {
            if (!m_unusable)
                hold(turn);
            report(turn, rotate_result::Unreachable);
            continue;
        }
        // Set before the call, because connectionLost() may run inside startRotation() and must
        // find the turn to hold and report it.
        m_inFlight = turn;
        const int result = startRotation(turn.number, *target);
        if (result == Pending) {
            if (m_inFlight) // not already lost inside the call
                m_timers->start(BackendTimers::Kind::Apply, m_timing.applyTimeoutMs);
            continue;
        }
        if (!m_inFlight)
            continue; // reported by connectionLost() inside the call
        m_inFlight.reset();
        if (result == rotate_result::Unreachable && !answering())
            hold(turn);
        report(turn, result);
    }
    m_starting = false;
}

// The result names no turn and is taken for whichever is in flight, so a backend must drop late
// answers to a turn that timed out. m_inFlight is cleared before startNext(), whose loop runs only
// with nothing in flight.
void DisplayBackend::finishRotation(int result)
{
    if (!m_inFlight) {
        qCWarning(lcDisplay, "%s: an answer to a turn arrived with no turn in flight", qPrintable(name()));
        return;
    }
    m_timers->stop(BackendTimers::Kind::Apply);
    const Turn turn = *m_inFlight;
    m_inFlight.reset();
    if (result == rotate_result::Unreachable && !answering())
        hold(turn);
    report(turn, result);
    startNext();
}

// Keeps one angle per display: 90 held and then 180 held leaves 180. A turn for display 0 is not
// kept.
void DisplayBackend::hold(Turn turn)
{
    if (turn.number == 0)
        return;
    // A newer turn of the display replaces one not made; the first one is worth a line.
    const bool first = m_unmade.insert_or_assign(turn.number, turn.angle).second;
    if (first)
        qCInfo(lcDisplay, "%s: display %u will be turned to %d degrees once the display service answers",
               qPrintable(name()), turn.number, turn.angle);
    else
        qCDebug(lcDisplay, "%s: display %u will be turned to %d degrees once the display service answers",
                qPrintable(name()), turn.number, turn.angle);
}

// The outcome is captured by value and posted with the backend as context, so it is dropped if the
// backend is destroyed first.
void DisplayBackend::report(Turn turn, int result)
{
    if (lcLatency().isDebugEnabled()) {
        // Posted behind the line of the request's send, which is posted too.
        const long long at = latency::nowMicros();
        QTimer::singleShot(0, this, [number = turn.number, result, at] {
            qCDebug(lcLatency, "rotation request for display %u returned %d at %lld us", number, result, at);
        });
    }
    // Through the event loop: the caller may hold locks the receiver takes.
    QMetaObject::invokeMethod(
        this, [this, turn, result] { emit rotationFinished(turn.number, turn.angle, result); },
        Qt::QueuedConnection);
}

void DisplayBackend::onTimer(BackendTimers::Kind kind)
{
    switch (kind) {
    case BackendTimers::Kind::Apply: onApplyTimeout(); break;
    case BackendTimers::Kind::Probe:
        // The timers are single-shot, so the probe starts its own again; the series ends when the
        // state is no longer NotAnswering.
        if (m_state == ServiceState::NotAnswering) {
            probe();
            m_timers->start(BackendTimers::Kind::Probe, m_timing.probeIntervalMs);
        }
        break;
    case BackendTimers::Kind::Reconnect:
        if (!disconnected())
            break;
        if (reconnect()) {
            m_timers->start(BackendTimers::Kind::Connect, m_timing.connectTimeoutMs);
        } else {
            scheduleReconnect();
        }
        break;
    case BackendTimers::Kind::Connect:
        if (!disconnected())
            break;
        qCWarning(lcDisplay, "%s: connecting to %s took more than %d ms; trying again", qPrintable(name()),
                  qPrintable(serviceDescription()), m_timing.connectTimeoutMs);
        // The state is still Gone or Connecting here, so the Reconnect timer will find
        // disconnected() true and try again.
        abandonConnection();
        scheduleReconnect();
        break;
    case BackendTimers::Kind::Grace:
        if (m_state != ServiceState::Connecting)
            break;
        if (reconnects())
            setState(ServiceState::Gone); // the attempt goes on, then is made again
        else
            serviceNotAnswering(); // asked again by the probe
        break;
    }
}

void DisplayBackend::onApplyTimeout()
{
    if (!m_inFlight)
        return;
    if (const std::optional<int> result = rotationTimedOut()) {
        finishRotation(*result);
        return;
    }
    const Turn turn = *m_inFlight;
    qCWarning(lcDisplay,
              "%s: display %u: the display service did not answer the turn to %d degrees within %d ms",
              qPrintable(name()), turn.number, turn.angle, m_timing.applyTimeoutMs);
    // This comes first: finishRotation() holds the turn only once answering() is false, and its
    // startNext() would otherwise send the next waiting turn to the silent service.
    serviceNotAnswering();
    finishRotation(rotate_result::Unreachable);
}

// Emits answeringChanged() only when the answer to answering() matters to receivers: moving
// between Gone and NotAnswering is silent. startedConnecting() and serviceUnusable() write m_state
// directly and so bypass these signals.
void DisplayBackend::setState(ServiceState state)
{
    const ServiceState before = m_state.exchange(state);
    if (before == state)
        return;
    if (before == ServiceState::Connecting && state != ServiceState::Answering)
        qCWarning(lcDisplay, "%s: %s does not answer yet; waiting for it (its displays are listed then)",
                  qPrintable(name()), qPrintable(serviceDescription()));
    else if (before == ServiceState::Connecting && state == ServiceState::Answering)
        qCInfo(lcDisplay, "%s: %s answers", qPrintable(name()), qPrintable(serviceDescription()));
    else
        qCInfo(lcDisplay, "%s: the display service %s", qPrintable(name()),
               state == ServiceState::Answering ? "answers again" : stateName(state));
    if (state == ServiceState::Answering) {
        m_timers->stop(BackendTimers::Kind::Probe);
        m_timers->stop(BackendTimers::Kind::Grace);
        // Made within its grace, the first connection was never said not to answer.
        if (before != ServiceState::Connecting)
            emit answeringChanged(true);
        makeTurnsNotMade();
        return;
    }
    if (before == ServiceState::Answering || before == ServiceState::Connecting)
        emit answeringChanged(false);
}

void DisplayBackend::makeTurnsNotMade()
{
    if (!answering() || m_unmade.empty())
        return;
    const QList<DisplayInfo> listed = screens();
    // Turns are collected first and queued after the loop, because enqueue() erases from m_unmade
    // and would invalidate the iterator, and a turn that fails again may be put back by hold().
    std::vector<Turn> now;
    for (auto it = m_unmade.begin(); it != m_unmade.end();) {
        const std::uint32_t number = it->first;
        if (std::none_of(listed.cbegin(), listed.cend(),
                         [&](const DisplayInfo& d) { return d.number == number; })) {
            qCInfo(lcDisplay, "%s: display %u is not listed yet; its turn to %d degrees waits for it",
                   qPrintable(name()), number, it->second);
            ++it;
            continue;
        }
        now.push_back({number, it->second});
        it = m_unmade.erase(it);
    }
    for (const Turn& turn : now) {
        qCInfo(lcDisplay, "%s: display %u: making the turn to %d degrees that could not be made",
               qPrintable(name()), turn.number, turn.angle);
        enqueue(turn);
    }
}

void DisplayBackend::serviceAnswered() { setState(ServiceState::Answering); }

// A repeated report while already NotAnswering returns early, so it neither sends an extra probe
// nor restarts the interval. The first one probes at once, then again after 500 ms by default.
void DisplayBackend::serviceNotAnswering()
{
    // A lost connection is followed by reconnecting, not by probing.
    if (m_state == ServiceState::NotAnswering || (disconnected() && reconnects()))
        return;
    setState(ServiceState::NotAnswering);
    probe();
    m_timers->start(BackendTimers::Kind::Probe, m_timing.probeIntervalMs);
}

void DisplayBackend::connectionLost()
{
    m_timers->stop(BackendTimers::Kind::Probe);
    m_timers->stop(BackendTimers::Kind::Connect);
    m_timers->stop(BackendTimers::Kind::Grace);
    // The delay is zero only while connected. A fresh loss thus starts at the first step, while a
    // failed attempt, which also ends here, keeps the doubled delay.
    const bool wasConnected = m_reconnectDelayMs == 0;
    // Set before any turn is touched, so that the startNext() at the end holds and reports the
    // waiting turns instead of sending them. If this runs inside startRotation(), that call
    // returns at once and the outer loop does the same.
    setState(ServiceState::Gone);
    if (m_inFlight) {
        m_timers->stop(BackendTimers::Kind::Apply);
        const Turn turn = *m_inFlight;
        m_inFlight.reset();
        hold(turn);
        report(turn, rotate_result::Unreachable);
    }
    if (reconnects()) {
        if (wasConnected)
            m_reconnectDelayMs = m_timing.reconnectFirstMs;
        scheduleReconnect();
    }
    // Turns that waited behind the lost one are kept for later too.
    startNext();
}

// With the default timing the delays run 200, 400, 800, 1600, 1600 ms. The floor of 1 ms keeps a
// zero first step from doubling to zero for ever, and the cap is never below the first step.
void DisplayBackend::scheduleReconnect()
{
    const int delay = std::max(1, m_reconnectDelayMs);
    m_reconnectDelayMs = std::min(delay * 2, std::max(m_timing.reconnectMaxMs, m_timing.reconnectFirstMs));
    m_timers->start(BackendTimers::Kind::Reconnect, delay);
}

void DisplayBackend::connected()
{
    m_timers->stop(BackendTimers::Kind::Reconnect);
    m_timers->stop(BackendTimers::Kind::Connect);
    m_timers->stop(BackendTimers::Kind::Grace);
    // Cleared before setState(), which may start held turns: if one loses the connection inside
    // the call, connectionLost() must see that it was connected.
    m_reconnectDelayMs = 0;
    setState(ServiceState::Answering);
}

void DisplayBackend::startedConnecting()
{
    qCInfo(lcDisplay, "%s: connecting to %s; its displays are listed once it answers", qPrintable(name()),
           qPrintable(serviceDescription()));
    // Written directly, since setState() would emit answeringChanged(false) when coming from
    // Answering, before the grace has passed.
    m_state = ServiceState::Connecting;
    // Not connected yet: an attempt that fails waits the first back-off step.
    m_reconnectDelayMs = m_timing.reconnectFirstMs;
    m_timers->start(BackendTimers::Kind::Grace, m_timing.connectGraceMs);
    if (reconnects())
        m_timers->start(BackendTimers::Kind::Connect, m_timing.connectTimeoutMs);
}

// All timers stop, so no probe or reconnect follows. m_unusable is set before the signal, so
// receivers already see usable() as false, and turns asked for later are reported Unreachable
// without being held.
void DisplayBackend::serviceUnusable()
{
    for (const BackendTimers::Kind kind :
         {BackendTimers::Kind::Apply, BackendTimers::Kind::Probe, BackendTimers::Kind::Reconnect,
          BackendTimers::Kind::Connect, BackendTimers::Kind::Grace})
        m_timers->stop(kind);
    m_unusable = true;
    m_state = ServiceState::Gone;
    m_unmade.clear();
    emit becameUnusable();
}

// Connecting counts too, so the Reconnect and Connect timers serve the first connection as they do
// a lost one. The atomic is read once so that both comparisons see the same value.
bool DisplayBackend::disconnected() const
{
    const ServiceState state = m_state;
    return state == ServiceState::Gone || state == ServiceState::Connecting;
}

// Returns a copy that outlives the list. *result is written only when nothing is returned, so the
// caller must look at the optional first.
std::optional<DisplayInfo> DisplayBackend::displayToTurn(std::uint32_t number, int target, int* result,
                                                         const QList<DisplayInfo>* displays)
{
    const QList<DisplayInfo> listed = displays ? *displays : screens();
    const auto it = std::find_if(listed.cbegin(), listed.cend(),
                                 [&](const DisplayInfo& d) { return d.number == number; });
    if (it == listed.cend()) {
        qCWarning(lcDisplay, "%s: display %u is not attached, not rotating", qPrintable(name()), number);
        *result = rotate_result::NoSuchDisplay;
        return std::nullopt;
    }
    if (it->angle == target) {
        qCInfo(lcDisplay, "%s: display %u (%s) is already at %d degrees", qPrintable(name()), number,
               qPrintable(logSafe(it->connector)), target);
        *result = rotate_result::Ok;
        return std::nullopt;
    }
    return *it;
}

void DisplayBackend::noteRequestSent(std::uint32_t number, int angle)
{
    if (!lcLatency().isDebugEnabled())
        return;
    // The line is written once the turn is done: a backend stamps before its write, and the
    // line's own write to a pipe, waking its reader, would come before the request.
    const long long sent = latency::nowMicros();
    QTimer::singleShot(0, [number, angle, sent] {
        qCDebug(lcLatency, "rotation request for display %u to %d degrees sent at %lld us", number, angle,
                sent);
    });
}
