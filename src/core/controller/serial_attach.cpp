// Serial ports: which are sensors, their links, and what they report. Every
// function here runs on the main thread.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

#include "core/controller_guard.h"
#include "platform/latency_trace.h"
#include "core/controller/view_controller.h"
#include "links/comm_class.h"
#include "links/serial_logging.h"
#include "platform/log_safe.h"
#include "platform/serial/device_node_group.h"
#include "platform/notifier.h"
#include "status/error_msg_maner.h"

namespace {

// Only ports of the sensors' USB-serial adapter carry this (case-sensitive) prefix.
const QString kSensorPortPrefix = QStringLiteral("usbserial");

// How long a delivered notification stays before it is withdrawn.
constexpr int kNotificationLifetimeMs = 3000;

QString portNames(const QList<SerialPortPtr>& ports)
{
    QStringList names;
    for (const SerialPortPtr& port : ports)
        names << (port ? logSafe(port->name()) : QStringLiteral("(none)"));
    return names.join(QStringLiteral(", "));
}

// The texts in the form "%@" keeps from the English keys.
QString withName(QString format, const QString& name) { return format.replace(QStringLiteral("%@"), name); }

void logOpenFailure(const SerialPort& port)
{
    qCWarning(lcSerial).nospace().noquote()
        << "Serial port " << logSafe(port.name()) << " (" << logSafe(port.devicePath())
        << ") could not be opened: " << port.errorString();
}

// Names the group that owns the node: not every system gives serial ports to "dialout".
QString noAccessMessage(const QString& devicePath)
{
    const QString group = deviceNodeGroup(devicePath);
    if (group.isEmpty() || group == QLatin1String("root"))
        return QCoreApplication::translate("ViewController",
                                           "No permission to open the sensor port %1. Ask the "
                                           "administrator of this computer for read and write "
                                           "access to it.")
            .arg(replySafe(devicePath));
    return QCoreApplication::translate("ViewController",
                                       "No permission to open the sensor port %1. Add yourself to "
                                       "the \"%2\" group (sudo usermod -aG %2 $USER), then log "
                                       "out and in again.")
        .arg(replySafe(devicePath), replySafe(group));
}

} // namespace

void ViewController::serialPortsWereConnected(const QList<SerialPortPtr>& ports)
{
    qCInfo(lcSerial).noquote() << withName(QStringLiteral("Ports were connected: %@"), portNames(ports));
    postUserNotificationForConnectedPorts(ports);
}

// The no-access notice stays while any port that refused us is still plugged in.
void ViewController::noteSerialPortAccess(const SerialPort& port, bool denied)
{
    const QString path = port.devicePath();
    if (denied) {
        m_portsWithoutAccess.insert(path);
        ErrorMsgManer::AddErrorMsg(error_code::SerialPermission, noAccessMessage(path));
        return;
    }
    if (m_portsWithoutAccess.remove(path) && m_portsWithoutAccess.isEmpty())
        ErrorMsgManer::RemoveErrorMsg(error_code::SerialPermission);
}

void ViewController::serialPortsWereDisconnected(const QList<SerialPortPtr>& ports)
{
    qCInfo(lcSerial).noquote() << withName(QStringLiteral("Ports were disconnected: %@"), portNames(ports));
    for (const SerialPortPtr& port : ports) {
        if (port)
            noteSerialPortAccess(*port, false); // gone: no longer a port we cannot open
    }
    postUserNotificationForDisconnectedPorts(ports);
}

void ViewController::postUserNotificationForConnectedPorts(const QList<SerialPortPtr>& ports)
{
    for (const SerialPortPtr& port : ports) {
        if (!port || !port->name().startsWith(kSensorPortPrefix, Qt::CaseSensitive))
            continue;
        if (pPortCommClassMap.count(port.get()) != 0)
            continue; // reported twice: it already has its link

        const std::shared_ptr<CommClass> link = CommClass::create(m_platform.linkClock);
        link->MyIni();
        link->setSerialPort(port);

        // A silent sensor's port is closed by its link; a port that never opened
        // reports no closure, so the time-out tears the link down as well. The
        // time-out runs on the link's thread and may come after the controller
        // is gone (at quit): it reaches the controller only through the guard.
        const std::weak_ptr<CommClass> weakLink = link;
        const std::weak_ptr<SerialPort> weakPort = port;
        link->setTimedOutHandler([guard = m_guard, this, weakLink, weakPort] {
            guard->post([this, weakLink, weakPort] {
                const SerialPortPtr timedOutPort = weakPort.lock();
                if (!timedOutPort)
                    return;
                const auto entry = pPortCommClassMap.find(timedOutPort.get());
                if (entry == pPortCommClassMap.end() || entry->second.second != weakLink.lock() ||
                    timedOutPort->isOpen())
                    return;
                qCInfo(lcSerial).nospace().noquote() << "Serial port " << logSafe(timedOutPort->name())
                                                     << " never opened; its link is removed";
                serialPortWasClosed(timedOutPort.get());
            });
        });

        setSerialPort(port);
        pPortCommClassMap[port.get()] = {port, link};
        if (port->open()) {
            qCInfo(lcSerial).nospace().noquote() << "Serial port " << logSafe(port->name())
                                                 << " attached as link " << link->GetDeviceIntanceID();
        } else {
            logOpenFailure(*port);
            noteSerialPortAccess(*port, port->openFailure() == SerialPort::OpenFailure::PermissionDenied);
        }
    }
}

void ViewController::postUserNotificationForDisconnectedPorts(const QList<SerialPortPtr>& ports)
{
    for (const SerialPortPtr& port : ports) {
        if (!port)
            continue;
        const QString title = QCoreApplication::translate("ViewController", "Serial Port Disconnected");
        const QString body = withName(
            QCoreApplication::translate("ViewController", "Serial Port %@ was disconnected from your Mac."),
            replySafe(port->name()));
        if (Notifier* notifier = m_platform.notifier)
            notifier->deliverNotification(title, body);
        else
            qCInfo(lcSerial).noquote() << "No notifier for:" << body;
    }
}

void ViewController::setSerialPort(const SerialPortPtr& port)
{
    SerialPort* p = port.get();
    if (!p)
        return;
    connect(p, &SerialPort::opened, this, [this, p] { serialPortWasOpened(p); });
    connect(p, &SerialPort::closed, this, [this, p] { serialPortWasClosed(p); });
    connect(p, &SerialPort::dataReceived, this,
            [this, p](const QByteArray& data) { serialPortDidReceiveData(p, data); });
    connect(p, &SerialPort::removedFromSystem, this, [this, p] { serialPortWasRemovedFromSystem(p); });
    connect(p, &SerialPort::errorOccurred, this,
            [this, p](const QString& error) { serialPortDidEncounterError(p, error); });
}

// A port that refused us at first and opened later (its group came with udev).
void ViewController::serialPortWasOpened(SerialPort* port)
{
    if (pPortCommClassMap.count(port) == 0)
        return;
    noteSerialPortAccess(*port, false);
}

void ViewController::serialPortWasClosed(SerialPort* port)
{
    const auto entry = pPortCommClassMap.find(port);
    if (entry == pPortCommClassMap.end())
        return;
    // Keep both alive past the erase: MyExit still closes and releases the port.
    const auto [keptPort, link] = entry->second;
    pPortCommClassMap.erase(entry);
    qCInfo(lcSerial).nospace().noquote() << "Serial port " << logSafe(keptPort->name()) << " closed; link "
                                         << link->GetDeviceIntanceID() << " torn down";
    link->MyExit();
}

void ViewController::serialPortDidReceiveData(SerialPort* port, const QByteArray& data)
{
    latency::noteChunkReceived(data.size(), "serial port", port->name());
    const auto entry = pPortCommClassMap.find(port);
    if (entry == pPortCommClassMap.end())
        return; // no link (any more): the bytes are dropped
    // Hold the link: a report inside may lead to its removal from the map.
    const std::shared_ptr<CommClass> link = entry->second.second;
    link->CacheRecvData(data);
}

void ViewController::serialPortWasRemovedFromSystem(SerialPort*) {}

void ViewController::serialPortDidEncounterError(SerialPort* port, const QString& error)
{
    qCWarning(lcSerial).noquote()
        << QStringLiteral("Serial port %1 encountered an error: %2").arg(logSafe(port->name()), error);
}

void ViewController::userNotificationCenterDidDeliverNotification(std::uint32_t id)
{
    QTimer::singleShot(kNotificationLifetimeMs, Qt::PreciseTimer, this, [this, id] {
        if (Notifier* notifier = m_platform.notifier)
            notifier->removeDeliveredNotification(id);
    });
}
