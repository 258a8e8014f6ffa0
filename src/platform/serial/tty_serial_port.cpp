#include "platform/serial/tty_serial_port.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/queued_call.h"
#include "platform/log_safe.h"
#include "platform/serial/tty_read_set.h"

namespace {

Q_LOGGING_CATEGORY(lcPort, "orvane.serial.tty")

SerialPort::OpenFailure openFailureOf(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError: return SerialPort::OpenFailure::None;
    case QSerialPort::PermissionError: return SerialPort::OpenFailure::PermissionDenied;
    case QSerialPort::DeviceNotFoundError: return SerialPort::OpenFailure::NotFound;
    default: return SerialPort::OpenFailure::Other;
    }
}

} // namespace

TtySerialPort::TtySerialPort(QString name, QString devicePath, QObject* parent)
    : SerialPort(parent), m_name(std::move(name)), m_devicePath(std::move(devicePath))
{
    m_port.setPortName(m_devicePath);
    connect(&m_port, &QSerialPort::readyRead, this, &TtySerialPort::readAvailable);
    connect(&m_port, &QSerialPort::errorOccurred, this, &TtySerialPort::handleError);
}

TtySerialPort::~TtySerialPort()
{
    // Destroyed while open (the program quits): close quietly, no report.
    m_accessWatcher.reset();
    m_closing = true;
    stopWatchingReads();
    if (m_port.isOpen())
        m_port.close();
}

SerialPortPtr TtySerialPort::makeShared(QString name, QString devicePath)
{
    return SerialPortPtr(new TtySerialPort(std::move(name), std::move(devicePath)),
                         [](SerialPort* port) { port->deleteLater(); });
}

bool TtySerialPort::onOwnThread() const { return QThread::currentThread() == thread(); }

bool TtySerialPort::isOpen() const { return m_port.isOpen(); }

bool TtySerialPort::open()
{
    if (m_port.isOpen())
        return true;
    m_openFailure = OpenFailure::None;
    m_errorString.clear();
    m_configuring = true;
    // The sensor speaks 9600 8N1 without flow control of any kind.
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_openFailure = openFailureOf(m_port.error());
        if (m_openFailure == OpenFailure::None)
            m_openFailure = OpenFailure::Other;
        m_errorString = m_port.errorString();
        m_port.clearError();
        m_configuring = false;
        if (m_openFailure == OpenFailure::PermissionDenied)
            watchForAccess();
        return false;
    }
    stopWatchingForAccess();
    m_hungUp = false;
    // The kernel raises both lines on open; the sensor expects them low. A
    // pseudo-terminal has no modem lines and refuses this, which is fine.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.clearError();
    m_configuring = false;
    watchReads();
    qCDebug(lcPort).nospace().noquote()
        << "Serial port " << logSafe(m_name) << " (" << logSafe(m_devicePath) << ") opened";
    emit opened();
    return true;
}

void TtySerialPort::close()
{
    if (onOwnThread())
        closeNow();
    else
        QMetaObject::invokeMethod(this, queued_call::ordered(this, [this] { closeNow(); }),
                                  Qt::QueuedConnection);
}

void TtySerialPort::write(const QByteArray& bytes)
{
    if (onOwnThread())
        writeNow(bytes);
    else
        QMetaObject::invokeMethod(this, queued_call::ordered(this, [this, bytes] { writeNow(bytes); }),
                                  Qt::QueuedConnection);
}

void TtySerialPort::writeNow(const QByteArray& bytes)
{
    // A block for a closed port is lost, as on a cable that was pulled.
    if (!m_port.isOpen())
        return;
    // Copied here, not kept by reference in the port's buffer: the link's send
    // thread frees the block once its own reference goes, and a reference
    // dropped inside Qt's buffer orders nothing that ThreadSanitizer can see.
    if (m_port.write(bytes.constData(), bytes.size()) != bytes.size())
        qCWarning(lcPort).nospace().noquote() << "Serial port " << logSafe(m_name) << ": writing "
                                              << bytes.size() << " bytes failed: " << m_port.errorString();
}

void TtySerialPort::closeNow()
{
    // Whoever closes a port that never opened has given up on it.
    stopWatchingForAccess();
    if (m_closing || (!m_port.isOpen() && !m_hungUp))
        return;
    m_closing = true;
    stopWatchingReads();
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_closing = false;
    m_hungUp = false;
    qCDebug(lcPort).nospace().noquote() << "Serial port " << logSafe(m_name) << " closed";
    emit closed();
}

void TtySerialPort::watchForAccess()
{
    if (m_accessWatcher)
        return;
    // A node we may not read cannot be watched itself; a change of its mode,
    // owner or group shows as an attribute change in its folder (and in the
    // folder of the node it leads to, when it is a link).
    QStringList folders{QFileInfo(m_devicePath).absolutePath()};
    const QString target = QFileInfo(m_devicePath).canonicalFilePath();
    if (!target.isEmpty() && !folders.contains(QFileInfo(target).absolutePath()))
        folders << QFileInfo(target).absolutePath();
    m_accessWatcher = std::make_unique<QFileSystemWatcher>();
    connect(m_accessWatcher.get(), &QFileSystemWatcher::directoryChanged, this, &TtySerialPort::retryOpen);
    if (!m_accessWatcher->addPaths(folders).isEmpty())
        qCDebug(lcPort).nospace().noquote() << "Cannot watch all of " << folders.join(QStringLiteral(", "))
                                            << " for the permissions of " << logSafe(m_devicePath);
    if (m_accessWatcher->directories().isEmpty())
        m_accessWatcher.reset();
}

void TtySerialPort::stopWatchingForAccess()
{
    if (m_accessWatcher)
        m_accessWatcher.release()->deleteLater(); // may be inside its own signal
}

void TtySerialPort::retryOpen()
{
    if (!m_accessWatcher || m_port.isOpen())
        return;
    if (open()) {
        qCInfo(lcPort).nospace().noquote()
            << "Serial port " << logSafe(m_name) << " (" << logSafe(m_devicePath)
            << ") can be opened now that its permissions changed";
        return;
    }
    // Gone, or changed into something else: leave it to the next plug.
    if (m_openFailure != OpenFailure::PermissionDenied)
        stopWatchingForAccess();
}

void TtySerialPort::reportRemoval()
{
    emit removedFromSystem();
    closeNow();
}

void TtySerialPort::readAvailable()
{
    // Reading also starts Qt's read notifications again, which a failed read stops.
    const QByteArray bytes = m_port.readAll();
    if (bytes.isEmpty())
        return;
    m_readFailing = false;
    emit dataReceived(bytes);
}

void TtySerialPort::watchReads()
{
    // QSerialPort's read notifier is its child while the port is open; with it
    // off, QSerialPort leaves reading alone until read from, which this port
    // never does while the set reads.
    QSocketNotifier* own = nullptr;
    for (QSocketNotifier* notifier : m_port.findChildren<QSocketNotifier*>())
        if (notifier->type() == QSocketNotifier::Read && notifier->socket() == m_port.handle())
            own = notifier;
    if (own == nullptr)
        return;
    if (!m_readSet)
        m_readSet = TtyReadSet::forThisThread();
    if (!m_readSet->isValid())
        return;
    m_readWatch = m_readSet->add(int(m_port.handle()), [this](std::uint32_t events) { readReady(events); });
    if (m_readWatch != 0)
        own->setEnabled(false);
}

void TtySerialPort::stopWatchingReads()
{
    if (m_readWatch != 0)
        m_readSet->remove(std::exchange(m_readWatch, 0));
}

void TtySerialPort::readReady(std::uint32_t events)
{
    QByteArray bytes;
    const int fd = int(m_port.handle());
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, qsizetype(got));
            if (size_t(got) == sizeof chunk)
                continue;
            break;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (!bytes.isEmpty())
            break;
        const int readErrno = got < 0 ? errno : 0;
        // Woken with nothing to read and no hang-up: the bytes went to another
        // reader of the terminal, or were not there yet.
        if (readErrno == EAGAIN && (events & (EPOLLHUP | EPOLLERR)) == 0)
            return;
        readFailed(readErrno, readErrno != 0 ? qt_error_string(readErrno) : QStringLiteral("no bytes"));
        return;
    }
    m_readFailing = false;
    emit dataReceived(bytes);
}

bool TtySerialPort::otherEndGone(int readErrno) const
{
    if (readErrno == EIO || !QFileInfo::exists(m_devicePath))
        return true;
    // A terminal that hung up says so to poll for as long as it stays open.
    pollfd descriptor{static_cast<int>(m_port.handle()), POLLIN, 0};
    return ::poll(&descriptor, 1, 0) < 0 || (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TtySerialPort::handleError(QSerialPort::SerialPortError error)
{
    const int readErrno = errno; // what the failed call said, before anything else runs
    if (error == QSerialPort::NoError || m_configuring || m_closing)
        return;
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError) {
        m_errorString = m_port.errorString();
        emit errorOccurred(m_errorString);
        return;
    }
    const QString why = m_port.errorString();
    m_port.clearError();
    readFailed(readErrno, why);
}

void TtySerialPort::readFailed(int readErrno, const QString& why)
{
    // Once the other end has gone, the error repeats for as long as the port
    // stays open: stop reading on the first one. What errno then says ("No such
    // file or directory") is left over from elsewhere; the terminal hung up.
    if (otherEndGone(readErrno)) {
        m_closing = true;
        stopWatchingReads();
        m_port.close();
        m_port.clearError();
        m_closing = false;
        m_hungUp = true;
        m_errorString = QStringLiteral("hang-up");
        emit errorOccurred(m_errorString);
        emit hungUp();
        return;
    }
    // One read that failed or found nothing (a raw terminal's read gives 0
    // bytes then, and errno is left over): the port stays, and so does its
    // sensor. Said once until bytes come again.
    if (!m_readFailing) {
        m_readFailing = true;
        m_errorString = QStringLiteral("a read failed (%1); the port stays open").arg(why);
        emit errorOccurred(m_errorString);
    }
    // The epoll set wakes again while bytes wait; QSerialPort's notifier
    // starts again once read from.
    if (m_readWatch != 0)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_port.isOpen())
                readAvailable();
        },
        Qt::QueuedConnection);
}
