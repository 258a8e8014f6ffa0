#include "platform/serial/sysfs_serial_port_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <sys/stat.h>

#include "platform/log_safe.h"
#include "platform/serial/serial_port_naming.h"
#include "platform/serial/tty_serial_port.h"

namespace {

Q_LOGGING_CATEGORY(lcPorts, "orvane.serial.ports")

QString rootFromEnvironment(const char* variable)
{
    const QString root = qEnvironmentVariable(variable);
    // Absolute, so that a port's node never reads as a name under /dev.
    return root.isEmpty() ? QStringLiteral("/") : QFileInfo(root).absoluteFilePath();
}

QString joinPath(const QString& root, const QString& relative)
{
    return QDir::cleanPath(root + QLatin1Char('/') + relative);
}

QString subsystemOf(const QString& ttyDir)
{
    const QFileInfo link(ttyDir + QStringLiteral("/device/subsystem"));
    const QString target = link.symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

QString names(const QList<SerialPortPtr>& ports)
{
    QStringList list;
    for (const SerialPortPtr& port : ports)
        list << logSafe(port->name());
    return list.join(QStringLiteral(", "));
}

} // namespace

SysfsSerialPortManager::SysfsSerialPortManager(QObject* parent)
    : SerialPortManager(parent),
      m_classDir(joinPath(rootFromEnvironment("ORVANE_SYSFS_ROOT"), QStringLiteral("sys/class/tty"))),
      m_devDir(joinPath(rootFromEnvironment("ORVANE_DEV_ROOT"), QStringLiteral("dev")))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &SysfsSerialPortManager::rescan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &SysfsSerialPortManager::scheduleRescan);
    if (!m_watcher.addPath(m_devDir))
        qCWarning(lcPorts).nospace().noquote() << "Cannot watch " << m_devDir
                                               << " for serial ports coming and going; only the ports present"
                                                  " at start are seen";

    const QMap<QString, Found> found = scan();
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        m_ports.insert(it.key(), Entry{makePort(*it), it->identity});
    qCInfo(lcPorts).nospace().noquote()
        << "Serial ports present (" << m_classDir << "): " << names(availablePorts());
}

SysfsSerialPortManager::~SysfsSerialPortManager() = default;

QList<SerialPortPtr> SysfsSerialPortManager::availablePorts()
{
    QList<SerialPortPtr> ports;
    for (const Entry& entry : std::as_const(m_ports))
        ports << entry.port;
    return ports;
}

// A burst of changes is looked at once, at most kSettleMs after its first change.
void SysfsSerialPortManager::scheduleRescan()
{
    if (!m_settle.isActive())
        m_settle.start();
}

SerialPortPtr SysfsSerialPortManager::makePort(const Found& found)
{
    SerialPortPtr port = TtySerialPort::makeShared(found.name, found.devicePath);
    // A hang-up may be an unplug whose node is about to go: look before
    // reporting either way.
    connect(static_cast<TtySerialPort*>(port.get()), &TtySerialPort::hungUp, this,
            &SysfsSerialPortManager::scheduleRescan);
    return port;
}

QMap<QString, SysfsSerialPortManager::Found> SysfsSerialPortManager::scan() const
{
    QMap<QString, Found> found;
    const QDir classDir(m_classDir);
    const QStringList entries =
        classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& kernelName : entries) {
        const QString ttyDir = classDir.filePath(kernelName);
        const QString subsystem = subsystemOf(ttyDir);
        if (!serial_naming::isListedPort(subsystem))
            continue;
        const QString node = m_devDir + QLatin1Char('/') + kernelName;
        const QByteArray nodePath = QFile::encodeName(node);
        struct stat nodeItself {};
        struct stat target {};
        // The sysfs entry comes before the device node; a port without its node
        // is not there yet (or is on its way out).
        if (::lstat(nodePath.constData(), &nodeItself) != 0 || ::stat(nodePath.constData(), &target) != 0)
            continue;
        Identity identity;
        identity.rdev = target.st_rdev;
        identity.nodeInode = nodeItself.st_ino;
        identity.targetInode = target.st_ino;
        identity.sysfsDevice = QFileInfo(ttyDir + QStringLiteral("/device")).canonicalFilePath();
        found.insert(kernelName, Found{serial_naming::portName(kernelName, subsystem), node, identity});
    }
    return found;
}

void SysfsSerialPortManager::rescan()
{
    m_settle.stop();
    const QMap<QString, Found> found = scan();

    // A port whose node is gone, or now leads to another device, was unplugged
    // (and the other one plugged in), however short the gap.
    QList<SerialPortPtr> removed;
    QList<SerialPortPtr> hungUp;
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        const auto now = found.constFind(it.key());
        auto* tty = static_cast<TtySerialPort*>(it->port.get());
        if (now == found.cend() || now->name != it->port->name() || !(now->identity == it->identity)) {
            removed << it->port;
            it = m_ports.erase(it);
        } else if (tty->hasHungUp()) {
            // Its node stayed: the port is closed and then seen as new.
            hungUp << it->port;
            it = m_ports.erase(it);
        } else {
            ++it;
        }
    }
    QList<SerialPortPtr> added;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (m_ports.contains(it.key()))
            continue;
        SerialPortPtr port = makePort(*it);
        m_ports.insert(it.key(), Entry{port, it->identity});
        added << port;
    }

    // The removal notice comes first; the closures that end the links follow.
    if (!removed.isEmpty())
        emit portsDisconnected(removed);
    for (const SerialPortPtr& port : removed)
        static_cast<TtySerialPort*>(port.get())->reportRemoval();
    for (const SerialPortPtr& port : hungUp) {
        qCInfo(lcPorts).nospace().noquote() << "Serial port " << logSafe(port->name())
                                            << " hung up but its node stayed; it is attached again";
        static_cast<TtySerialPort*>(port.get())->reportClosure();
    }
    if (!added.isEmpty())
        emit portsConnected(added);
}
