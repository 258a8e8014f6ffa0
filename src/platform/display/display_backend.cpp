#include "platform/display_backend.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "platform/display/display_log.h"
#include "platform/display/rotate_result.h"
#include "platform/latency_trace.h"

// The same category as the controller's trace: one rule turns both on.

namespace {
long long nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

void DisplayBackend::requestRotation(std::uint32_t number, int angle)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, number, angle] { enqueue({number, angle}); }, Qt::QueuedConnection);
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
                m_changeQueued = false;
                emit screensChanged();
            },
            Qt::QueuedConnection);
    }
}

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

void DisplayBackend::enqueue(Turn turn)
{
    m_unmade.erase(turn.number); // a newer turn of the display replaces one not made
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(),
                                      [&](const Turn& t) { return t.number == turn.number; });
    if (waiting != m_waiting.end()) {
        qCInfo(lcDisplay, "%s: display %u: the waiting turn to %d degrees is replaced by one to %d degrees",
               qPrintable(name()), turn.number, waiting->angle, turn.angle);
        waiting->angle = turn.angle;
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
        m_inFlight = turn;
        const int result = startRotation(turn.number, turn.angle);
        if (result != Pending) {
            m_inFlight.reset();
            report(turn, result);
        }
    }
    m_starting = false;
}

void DisplayBackend::finishRotation(int result)
{
    if (!m_inFlight) {
        qCWarning(lcDisplay, "%s: an answer to a turn arrived with no turn in flight", qPrintable(name()));
        return;
    }
    const Turn turn = *m_inFlight;
    m_inFlight.reset();
    report(turn, result);
    startNext();
}

void DisplayBackend::report(Turn turn, int result)
{
    qCDebug(lcLatency, "rotation request for display %u returned %d at %lld us", turn.number, result,
            nowMicros());
    if (result == rotate_result::Unreachable && !m_answering && turn.number != 0) {
        qCInfo(lcDisplay, "%s: display %u will be turned to %d degrees once the display service answers",
               qPrintable(name()), turn.number, turn.angle);
        m_unmade[turn.number] = turn.angle;
    }
    // Through the event loop: the caller may hold locks the receiver takes.
    QMetaObject::invokeMethod(
        this, [this, turn, result] { emit rotationFinished(turn.number, turn.angle, result); },
        Qt::QueuedConnection);
}

void DisplayBackend::setAnswering(bool answering)
{
    if (m_answering.exchange(answering) == answering)
        return;
    qCInfo(lcDisplay, "%s: the display service %s", qPrintable(name()),
           answering ? "answers again" : "is not answering");
    emit answeringChanged(answering);
    if (!answering)
        return;
    const std::map<std::uint32_t, int> unmade = std::exchange(m_unmade, {});
    for (const auto& [number, angle] : unmade) {
        qCInfo(lcDisplay, "%s: display %u: making the turn to %d degrees that could not be made",
               qPrintable(name()), number, angle);
        enqueue({number, angle});
    }
}

void DisplayBackend::noteRequestSent(std::uint32_t number, int angle)
{
    qCDebug(lcLatency, "rotation request for display %u to %d degrees sent at %lld us", number, angle,
            nowMicros());
}
