#include "platform/display/x11_display_backend.h"

#include <QThread>

#include "platform/display_log.h"
#include "platform/rotate_result.h"
#include "platform/display/x11_randr_connection.h"
#include "platform/display/x11_socket.h"
#include "platform/queued_call.h"

std::unique_ptr<X11DisplayBackend> X11DisplayBackend::open(const QByteArray& displayName)
{
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty() || !x11_socket::serverListens(name)) {
        qCInfo(lcDisplay, "X11: cannot connect to the X server %s: nobody listens there",
               name.isEmpty() ? "(DISPLAY is not set)" : name.constData());
        return nullptr;
    }
    return std::unique_ptr<X11DisplayBackend>(
        new X11DisplayBackend(std::make_unique<X11RandrConnection>(displayName)));
}

X11DisplayBackend::X11DisplayBackend(std::unique_ptr<X11RandrConnection> connection)
    : m_thread(new QThread), m_connection(connection.release()), m_serverName(m_connection->serverName())
{
    m_thread->setObjectName(QStringLiteral("x11-randr"));
    m_connection->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_connection, &QObject::deleteLater);
    connect(m_connection, &X11RandrConnection::displaysRead, this, &X11DisplayBackend::onDisplaysRead);
    connect(m_connection, &X11RandrConnection::turned, this,
            [this](std::uint32_t, int, int result) { onTurned(result); });
    connect(m_connection, &X11RandrConnection::answered, this, [this] {
        m_probing = false;
        serviceAnswered();
    });
    connect(m_connection, &X11RandrConnection::lost, this, &X11DisplayBackend::onLost);
    connect(m_connection, &X11RandrConnection::connected, this, [this] {
        m_connecting = false;
        connected();
    });
    // Nobody listens yet: the next attempt comes after a longer pause.
    connect(m_connection, &X11RandrConnection::connectFailed, this, [this] {
        m_connecting = false;
        connectionLost();
    });
    connect(m_connection, &X11RandrConnection::unusable, this, [this] {
        m_connecting = false;
        serviceUnusable();
    });
    m_thread->start();
    // The first connection waits on the connection's thread, like every later one.
    startedConnecting();
    reconnect();
}

X11DisplayBackend::~X11DisplayBackend()
{
    // The connection, deleted on its thread, frees the slots this thread ran.
    queued_call::orderBeforeQueuedCalls(m_thread);
    m_thread->quit();
    if (!m_thread->wait(static_cast<unsigned long>(2 * timing().applyTimeoutMs))) {
        // The thread waits for a server that does not answer: leave it to the exit.
        qCWarning(lcDisplay, "X11: the X server %s still holds its connection; leaving it open",
                  m_serverName.constData());
        return;
    }
    delete m_thread;
}

QString X11DisplayBackend::name() const { return QStringLiteral("x11"); }

QString X11DisplayBackend::serviceDescription() const
{
    return QStringLiteral("the X server %1").arg(QString::fromUtf8(m_serverName));
}

QList<DisplayInfo> X11DisplayBackend::screens()
{
    const std::lock_guard lock(m_displaysLock);
    return m_displays;
}

int X11DisplayBackend::startRotation(std::uint32_t number, int target)
{
    m_turnSent = true;
    QMetaObject::invokeMethod(
        m_connection,
        queued_call::ordered(
            m_connection, [connection = m_connection, number, target] { connection->turn(number, target); }),
        Qt::QueuedConnection);
    return Pending;
}

void X11DisplayBackend::onDisplaysRead()
{
    const QList<DisplayInfo> displays = m_connection->lastDisplays();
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
    finishRotation(result);
}

std::optional<int> X11DisplayBackend::rotationTimedOut()
{
    m_turnSent = false;
    return std::nullopt;
}

void X11DisplayBackend::probe()
{
    if (m_probing)
        return;
    m_probing = true;
    QMetaObject::invokeMethod(
        m_connection,
        queued_call::ordered(m_connection, [connection = m_connection] { connection->probe(); }),
        Qt::QueuedConnection);
}

void X11DisplayBackend::onLost()
{
    // The turn under way, if any, is kept for later by the base.
    m_probing = false;
    m_turnSent = false;
    m_connecting = false;
    connectionLost();
}

bool X11DisplayBackend::reconnect()
{
    if (m_connecting)
        return false;
    m_connecting = true;
    QMetaObject::invokeMethod(
        m_connection,
        queued_call::ordered(m_connection, [connection = m_connection] { connection->reconnect(); }),
        Qt::QueuedConnection);
    return true;
}
