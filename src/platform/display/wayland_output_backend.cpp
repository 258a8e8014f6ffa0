#include "platform/display/wayland_output_backend.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "platform/display_log.h"
#include "platform/rotate_result.h"
#include "platform/display/wayland_connection.h"
#include "platform/log_safe.h"

#include <wayland-client.h>

namespace {

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    static_cast<WaylandOutputBackend*>(data)->onGlobal(registry, name, interface, version);
}
void registryGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    static_cast<WaylandOutputBackend*>(data)->onGlobalRemove(name);
}
const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

} // namespace

WaylandOutputBackend::WaylandOutputBackend(const QByteArray& socketName, const char* logName)
    : m_socketName(socketName.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : socketName), m_logName(logName)
{}

WaylandOutputBackend::~WaylandOutputBackend()
{
    // The subclass has released its objects already; close() calls it no more.
    delete m_notifier;
    m_notifier = nullptr;
    m_handshake.reset();
    m_probe.reset();
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

void WaylandOutputBackend::onGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                                    std::uint32_t version)
{
    bindGlobal(registry, name, interface, version);
}

void WaylandOutputBackend::onGlobalRemove(std::uint32_t name) { removeGlobal(name); }

QList<DisplayInfo> WaylandOutputBackend::screens()
{
    const std::lock_guard lock(m_displaysLock);
    return m_lastDisplays;
}

void WaylandOutputBackend::outputsChanged()
{
    QList<DisplayInfo> displays = listDisplays();
    {
        const std::lock_guard lock(m_displaysLock);
        m_lastDisplays = std::move(displays);
    }
    if (m_phase == Phase::Ready)
        queueScreensChanged();
}

bool WaylandOutputBackend::flush()
{
    if (!m_display)
        return false;
    // A full socket (a compositor that stopped reading) keeps the rest queued for later.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        fail();
        return false;
    }
    return true;
}

bool WaylandOutputBackend::startConnecting()
{
    m_display = wl_display_connect(m_socketName.isEmpty() ? nullptr : m_socketName.constData());
    if (!m_display)
        return false;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    m_handshake = std::make_unique<wayland_connection::SyncPoint>(m_display);
    m_handshakeStep = 1;
    m_phase = Phase::Handshake;
    return true;
}

bool WaylandOutputBackend::connectFirst()
{
    if (!startConnecting()) {
        qCInfo(lcDisplay, "%s: cannot connect to the Wayland compositor %s", m_logName,
               m_socketName.constData());
        return false;
    }
    // The handshake is read as it arrives, as after a reconnect: a compositor that
    // is stopped or busy holds nothing but its own displays.
    startedConnecting();
    if (flush()) // else fail() has reported the attempt lost
        watch();
    return true;
}

bool WaylandOutputBackend::reconnect()
{
    if (m_phase != Phase::Closed)
        close();
    if (!startConnecting()) {
        qCDebug(lcDisplay, "%s: the compositor %s is not back yet", m_logName, m_socketName.constData());
        return false;
    }
    qCInfo(lcDisplay, "%s: connecting to the compositor %s again", m_logName, m_socketName.constData());
    if (flush()) // else fail() has reported the attempt lost
        watch();
    return true;
}

QString WaylandOutputBackend::serviceDescription() const
{
    return QStringLiteral("the output management of the compositor %1").arg(QString::fromUtf8(m_socketName));
}

void WaylandOutputBackend::watch()
{
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandOutputBackend::onReadable);
}

void WaylandOutputBackend::abandonConnection() { close(); }

void WaylandOutputBackend::flushConfiguration(const SentTurn& turn)
{
    // Stamped before the write: the compositor it wakes often runs on this
    // CPU before the write returns, and that time is the compositor's work.
    noteRequestSent(turn.number, turn.angle);
    if (flush())
        m_sent = turn;
}

void WaylandOutputBackend::turnApplied()
{
    qCInfo(lcDisplay, "%s: display %u (%s) rotated from %d to %d degrees", m_logName, m_sent.number,
           qPrintable(logSafe(m_sent.connector)), m_sent.from, m_sent.angle);
    finishRotation(rotate_result::Ok);
}

void WaylandOutputBackend::turnRefused()
{
    qCWarning(lcDisplay, "%s: display %u (%s): rotation from %d to %d degrees refused by the compositor",
              m_logName, m_sent.number, qPrintable(logSafe(m_sent.connector)), m_sent.from, m_sent.angle);
    finishRotation(rotate_result::Refused);
}

std::optional<int> WaylandOutputBackend::rotationTimedOut()
{
    if (!dropConfiguration())
        return std::nullopt;
    qCInfo(lcDisplay, "%s: display %u (%s) rotated from %d to %d degrees; its new state has not come yet",
           m_logName, m_sent.number, qPrintable(logSafe(m_sent.connector)), m_sent.from, m_sent.angle);
    return rotate_result::Ok;
}

void WaylandOutputBackend::probe()
{
    if (m_phase != Phase::Ready || m_probe)
        return;
    m_probe = std::make_unique<wayland_connection::SyncPoint>(m_display);
    flush();
}

void WaylandOutputBackend::onReadable()
{
    if (!m_display)
        return;
    if (!wayland_connection::readAndDispatch(m_display, 0)) {
        fail();
        return;
    }
    progress();
}

void WaylandOutputBackend::progress()
{
    if (m_phase == Phase::Handshake && m_handshake && m_handshake->answered()) {
        if (m_handshakeStep == 1) {
            // The globals are bound; what they send first comes before the next answer.
            m_handshake = std::make_unique<wayland_connection::SyncPoint>(m_display);
            m_handshakeStep = 2;
            flush();
            return;
        }
        m_handshake.reset();
        if (!outputsComplete() && !m_everReady) {
            qCWarning(lcDisplay, "%s: the compositor %s offers no %s: displays cannot be turned", m_logName,
                      m_socketName.constData(), managementName());
            close();
            serviceUnusable();
            return;
        }
        if (!outputsComplete()) {
            qCInfo(lcDisplay, "%s: the compositor %s offers no %s", m_logName, m_socketName.constData(),
                   managementName());
            fail();
            return;
        }
        m_phase = Phase::Ready;
        {
            QList<DisplayInfo> displays = listDisplays();
            const std::lock_guard lock(m_displaysLock);
            m_lastDisplays = std::move(displays);
        }
        qCInfo(lcDisplay, "%s: connected to the compositor %s, %lld outputs", m_logName,
               m_socketName.constData(), static_cast<long long>(screens().size()));
        m_everReady = true;
        emit screensChanged();
        connected();
        return;
    }
    if (m_phase != Phase::Ready)
        return;
    if (m_probe && m_probe->answered()) {
        m_probe.reset();
        serviceAnswered();
    }
    afterEvents();
}

void WaylandOutputBackend::fail()
{
    if (m_phase == Phase::Closed)
        return;
    const bool wasReady = m_phase == Phase::Ready;
    const int error = m_display ? wl_display_get_error(m_display) : 0;
    if (wasReady)
        qCWarning(lcDisplay, "%s: lost the compositor %s (%s); keeping its last %lld outputs", m_logName,
                  m_socketName.constData(), error ? strerror(error) : "closed",
                  static_cast<long long>(screens().size()));
    close();
    connectionLost();
}

void WaylandOutputBackend::close()
{
    if (m_notifier) {
        // It may be the one whose signal runs now.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_handshake.reset();
    m_probe.reset();
    releaseObjects();
    if (m_registry) {
        wl_registry_destroy(m_registry);
        m_registry = nullptr;
    }
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
        m_display = nullptr;
    }
    m_phase = Phase::Closed;
}
