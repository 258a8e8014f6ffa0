#include "platform/serial/sysfs_serial_port_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "platform/serial/serial_port_naming.h"
#include "platform/serial/tty_serial_port.h"

namespace {

Q_LOGGING_CATEGORY(lcPorts, "orvane.serial")

// Device events come in bursts (a node, then its permissions); wait for them
// to settle before looking.
constexpr int kSettleMs = 150;

QString rootFromEnvironment(const char* variable)
{
    const QString root = qEnvironmentVariable(variable);
    return root.isEmpty() ? QStringLiteral("/") : root;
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
        list << port->name();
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
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
    if (!m_watcher.addPath(m_devDir))
        qCWarning(lcPorts).nospace().noquote() << "Cannot watch " << m_devDir
                                     << " for serial ports coming and going; only the ports present"
                                        " at start are seen";

    const QMap<QString, Found> found = scan();
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        m_ports.insert(it.key(), TtySerialPort::makeShared(it->name, it->devicePath));
    qCInfo(lcPorts).nospace().noquote() << "Serial ports present (" << m_classDir << "): "
                              << names(m_ports.values());
}

SysfsSerialPortManager::~SysfsSerialPortManager() = default;

QList<SerialPortPtr> SysfsSerialPortManager::availablePorts() { return m_ports.values(); }

QMap<QString, SysfsSerialPortManager::Found> SysfsSerialPortManager::scan() const
{
    QMap<QString, Found> found;
    const QDir classDir(m_classDir);
    const QStringList entries =
        classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& kernelName : entries) {
        const QString subsystem = subsystemOf(classDir.filePath(kernelName));
        if (!serial_naming::isListedPort(subsystem))
            continue;
        const QString node = m_devDir + QLatin1Char('/') + kernelName;
        // The sysfs entry comes before the device node; a port without its node
        // is not there yet (or is on its way out).
        if (!QFileInfo::exists(node))
            continue;
        found.insert(kernelName, Found{serial_naming::portName(kernelName, subsystem), node});
    }
    return found;
}

void SysfsSerialPortManager::rescan()
{
    const QMap<QString, Found> found = scan();

    QList<SerialPortPtr> removed;
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        const auto now = found.constFind(it.key());
        if (now == found.cend() || now->name != it.value()->name()) {
            removed << it.value();
            it = m_ports.erase(it);
        } else {
            ++it;
        }
    }
    QList<SerialPortPtr> added;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (m_ports.contains(it.key()))
            continue;
        SerialPortPtr port = TtySerialPort::makeShared(it->name, it->devicePath);
        m_ports.insert(it.key(), port);
        added << port;
    }

    for (const SerialPortPtr& port : removed)
        static_cast<TtySerialPort*>(port.get())->reportRemoval();
    if (!removed.isEmpty())
        emit portsDisconnected(removed);
    if (!added.isEmpty())
        emit portsConnected(added);
}
