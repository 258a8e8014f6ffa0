#include "platform/display/x11_display_backend.h"

#include <QThread>
#include <QTimer>
#include <algorithm>

#include "platform/display/angle_mapping.h"
#include "platform/display/display_log.h"
#include "platform/display/rotate_result.h"
#include "platform/display/x11_randr_connection.h"

std::unique_ptr<X11DisplayBackend> X11DisplayBackend::open(const QByteArray& displayName)
{
    std::unique_ptr<X11RandrConnection> connection = X11RandrConnection::open(displayName);
    if (!connection)
        return nullptr;
    return std::unique_ptr<X11DisplayBackend>(new X11DisplayBackend(std::move(connection)));
}

X11DisplayBackend::X11DisplayBackend(std::unique_ptr<X11RandrConnection> connection)
    : m_thread(new QThread),
      m_connection(connection.release()),
      m_applyTimer(new QTimer(this)),
      m_reconnectTimer(new QTimer(this))
{
    m_displays = m_connection->displays();
    m_thread->setObjectName(QStringLiteral("x11-randr"));
    m_connection->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_connection, &QObject::deleteLater);
    connect(m_connection, &X11RandrConnection::displaysRead, this, &X11DisplayBackend::onDisplaysRead);
    connect(m_connection, &X11RandrConnection::turned, this,
            [this](std::uint32_t, int, int result) { onTurned(result); });
    connect(m_connection, &X11RandrConnection::answered, this, [this] {
        m_probing = false;
        setAnswering(true);
    });
    connect(m_connection, &X11RandrConnection::lost, this, &X11DisplayBackend::onLost);
    connect(m_connection, &X11RandrConnection::connected, this, &X11DisplayBackend::onConnected);
    connect(m_connection, &X11RandrConnection::connectFailed, this, [this] {
        m_reconnectDelayMs = std::min(2 * m_reconnectDelayMs, reconnectMaxMs());
        m_reconnectTimer->start(m_reconnectDelayMs);
    });
    for (QTimer* timer : {m_applyTimer, m_reconnectTimer})
        timer->setSingleShot(true);
    connect(m_applyTimer, &QTimer::timeout, this, &X11DisplayBackend::onApplyTimeout);
    connect(m_reconnectTimer, &QTimer::timeout, this, &X11DisplayBackend::reconnect);
    m_thread->start();
    QMetaObject::invokeMethod(m_connection, &X11RandrConnection::watch, Qt::QueuedConnection);
}

X11DisplayBackend::~X11DisplayBackend()
{
    m_thread->quit();
    if (!m_thread->wait(2 * applyTimeoutMs())) {
        // The thread waits for a server that does not answer: leave it to the exit.
        qCWarning(lcDisplay, "X11: the X server %s still holds its connection; leaving it open",
                  m_connection->serverName().constData());
        return;
    }
    delete m_thread;
}

QString X11DisplayBackend::name() const
{
    return QStringLiteral("x11");
}

QList<DisplayInfo> X11DisplayBackend::screens()
{
    const std::lock_guard lock(m_displaysLock);
    return m_displays;
}

int X11DisplayBackend::startRotation(std::uint32_t number, int angle)
{
    const std::optional<int> target = angle_mapping::normalizedAngle(angle);
    if (!target) {
        qCWarning(lcDisplay, "X11: display %u: %d degrees is not a quarter turn, not rotating", number, angle);
        return rotate_result::BadAngle;
    }
    if (!answering()) {
        // Nothing more is sent to a server that has not answered the last turn.
        qCInfo(lcDisplay, "X11: display %u: the X server is not answering, not rotating now", number);
        return rotate_result::Unreachable;
    }
    m_turnSent = true;
    m_applyTimer->start(applyTimeoutMs());
    QMetaObject::invokeMethod(
        m_connection, [connection = m_connection, number, target] { connection->turn(number, *target); },
        Qt::QueuedConnection);
    return Pending;
}

void X11DisplayBackend::onDisplaysRead(const QList<DisplayInfo>& displays)
{
    {
        const std::lock_guard lock(m_displaysLock);
        m_displays = displays;
    }
    emit screensChanged();
}

void X11DisplayBackend::onTurned(int result)
{
    if (!m_turnSent)
        return; // the late answer to a turn that timed out
    m_turnSent = false;
    m_applyTimer->stop();
    finishRotation(result);
}

void X11DisplayBackend::onApplyTimeout()
{
    if (!m_turnSent)
        return;
    m_turnSent = false;
    qCWarning(lcDisplay, "X11: the X server %s did not answer a turn within %d ms",
              m_connection->serverName().constData(), applyTimeoutMs());
    setAnswering(false);
    finishRotation(rotate_result::Unreachable);
    probe();
}

void X11DisplayBackend::probe()
{
    // It waits behind the turn the server holds, and its answer says the server
    // is back: one question at a time is enough.
    if (answering() || m_reconnectDelayMs != 0 || m_probing)
        return;
    m_probing = true;
    QMetaObject::invokeMethod(m_connection, &X11RandrConnection::probe, Qt::QueuedConnection);
}

void X11DisplayBackend::onLost()
{
    m_probing = false;
    setAnswering(false);
    if (m_turnSent) {
        m_turnSent = false;
        m_applyTimer->stop();
        finishRotation(rotate_result::Unreachable);
    }
    m_reconnectDelayMs = m_reconnectDelayMs == 0 ? reconnectFirstMs()
                                                 : std::min(2 * m_reconnectDelayMs, reconnectMaxMs());
    m_reconnectTimer->start(m_reconnectDelayMs);
}

void X11DisplayBackend::reconnect()
{
    QMetaObject::invokeMethod(m_connection, &X11RandrConnection::reconnect, Qt::QueuedConnection);
}

void X11DisplayBackend::onConnected()
{
    m_reconnectDelayMs = 0;
    setAnswering(true);
}
