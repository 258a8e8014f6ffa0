#include "dbus/single_instance.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "shared/login_launcher.h"

Q_LOGGING_CATEGORY(lcInstance, "orvane.instance")

SingleInstance::SingleInstance(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

bool SingleInstance::registerName()
{
    if (!m_bus.registerService(QLatin1String(serviceName)))
        return false;
    m_ownsName = true;
    if (!m_bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots))
        qCWarning(lcInstance, "Could not publish %s on the session bus; a second start will not find us",
                  objectPath);
    qCInfo(lcInstance, "Registered %s on the session bus", serviceName);
    tellLoginHelperWeRun();
    return true;
}

void SingleInstance::tellLoginHelperWeRun()
{
    // A login helper that started us waits for this, then quits.
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(login_launcher::path),
                                                     QLatin1String(login_launcher::interface),
                                                     QLatin1String(login_launcher::name));
    signal << QLatin1String(login_launcher::mainAppIdentifier);
    if (!m_bus.send(signal))
        qCWarning(lcInstance, "Could not send %s on the session bus: %s", login_launcher::name,
                  qUtf8Printable(m_bus.lastError().message()));
}

SingleInstance::Role SingleInstance::claim()
{
    const QString name = QLatin1String(serviceName);
    if (!m_bus.isConnected())
        return claimLockFile();
    if (registerName())
        return Role::First;
    if (m_startedAtLogin) {
        // The running copy came from the other way of start at login: leave its window as
        // it is (hidden, when hide at start asks for it).
        qCInfo(lcInstance, "Orvane already runs; started at login, this copy leaves");
        return Role::Second;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        name, QLatin1String(objectPath), QLatin1String(serviceName), QStringLiteral("Activate"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ErrorMessage) {
        qCInfo(lcInstance, "Orvane already runs; asked it to come forward");
        return Role::Second;
    }
    // The other copy may have quit in between (a restart): then the name is ours.
    QDBusConnectionInterface* bus = m_bus.interface();
    if (bus && !bus->isServiceRegistered(name)) {
        if (registerName())
            return Role::First;
        qCWarning(lcInstance, "Could not register %s (%s); running without the one-copy check", serviceName,
                  qUtf8Printable(m_bus.lastError().message()));
        return Role::First;
    }
    qCWarning(lcInstance, "Orvane already runs but did not answer (%s: %s)",
              qUtf8Printable(reply.errorName()), qUtf8Printable(reply.errorMessage()));
    return Role::Unreachable;
}

namespace {

// Where the lock of a copy without a session bus may be, in order: the
// runtime folder, and, where that cannot hold it (read-only, full), the
// user's cache folder. A home folder may be shared between machines, the
// runtime folder is not: the lock in the cache names the machine.
QStringList lockFileCandidates()
{
    QStringList paths;
    const QString name = QLatin1String(SingleInstance::serviceName);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        paths << QDir(runtime).filePath(name + QStringLiteral(".lock"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) {
        QString host = QSysInfo::machineHostName();
        host.replace(u'/', u'_');
        paths << QDir(cache).filePath(name + u'-' + (host.isEmpty() ? QStringLiteral("localhost") : host) +
                                      QStringLiteral(".lock"));
    }
    return paths;
}

// Whether the process that wrote a lock may still run: on another machine
// nothing can be told, so it may.
bool mayStillRun(qint64 pid, const QString& host)
{
    if (pid <= 0 || (!host.isEmpty() && host != QSysInfo::machineHostName()))
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether a new file can be made in folder (a read-only file system refuses
// even root).
bool folderTakesFiles(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

QString lockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::PermissionError: return QStringLiteral("it cannot be written there");
    case QLockFile::UnknownError: return QStringLiteral("it cannot be made there");
    default: return QStringLiteral("it cannot be taken");
    }
}

} // namespace

SingleInstance::Role SingleInstance::claimLockFile()
{
    const QString why = m_bus.lastError().message();
    const QStringList candidates = lockFileCandidates();
    for (const QString& path : candidates) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            qCInfo(lcInstance, "No folder %s for the one-copy lock",
                   qUtf8Printable(QFileInfo(path).absolutePath()));
            continue;
        }
        m_lock = std::make_unique<QLockFile>(path);
        // Held for the whole run; the lock of a copy that died is taken over (its process is gone).
        m_lock->setStaleLockTime(0);
        if (m_lock->tryLock(0)) {
            qCInfo(lcInstance, "No session bus (%s): one copy is kept by the lock file %s",
                   qUtf8Printable(why), qUtf8Printable(path));
            return Role::First;
        }
        if (m_lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host, program;
            const bool known = m_lock->getLockInfo(&pid, &host, &program);
            if (!(known && mayStillRun(pid, host)) && !folderTakesFiles(QFileInfo(path).absolutePath())) {
                qCInfo(lcInstance,
                       "The one-copy lock file %s was left by a copy that has ended and cannot be "
                       "taken over there",
                       qUtf8Printable(path));
                m_lock.reset();
                continue;
            }
            qCInfo(lcInstance,
                   "Orvane already runs (process %lld holds %s); with no session bus it "
                   "cannot be asked to come forward, so this copy leaves",
                   static_cast<long long>(pid), qUtf8Printable(path));
            m_lock.reset();
            return Role::Second;
        }
        qCInfo(lcInstance, "The one-copy lock file %s cannot be used (%s)", qUtf8Printable(path),
               qUtf8Printable(lockErrorText(m_lock->error())));
        m_lock.reset();
    }
    qCWarning(lcInstance,
              "No session bus (%s) and no lock file can be made in the runtime or the cache folder: "
              "running without the one-copy check",
              qUtf8Printable(why));
    return Role::First;
}

void SingleInstance::Activate()
{
    qCInfo(lcInstance, "A second start asked Orvane to come forward");
    emit activateRequested();
}

QString SingleInstance::holderDescription() const
{
    QDBusConnectionInterface* bus = m_bus.interface();
    if (!bus)
        return {};
    const QDBusReply<uint> pid = bus->servicePid(QLatin1String(serviceName));
    if (!pid.isValid())
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    const QString program =
        comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    return program.isEmpty() ? tr("进程 %1").arg(pid.value())
                             : tr("进程 %1，%2").arg(pid.value()).arg(program);
}

QString SingleInstance::unreachableText() const
{
    QString holder = holderDescription();
    if (holder.isEmpty())
        holder = tr("未知进程");
    return tr("另一个程序（%1）占用了会话总线上的名称 %2，但没有应答。Orvane "
              "无法启动：请关闭该程序，然后再次启动 Orvane。")
        .arg(holder, QLatin1String(serviceName));
}
