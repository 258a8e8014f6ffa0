// Serial ports: which are sensors, their links, and what they report.
#include "core/view_controller.h"

void ViewController::serialPortsWereConnected(const QList<SerialPortPtr>& ports)
{
    postUserNotificationForConnectedPorts(ports);
}
void ViewController::serialPortsWereDisconnected(const QList<SerialPortPtr>& ports)
{
    postUserNotificationForDisconnectedPorts(ports);
}
void ViewController::postUserNotificationForConnectedPorts(const QList<SerialPortPtr>&) {}
void ViewController::postUserNotificationForDisconnectedPorts(const QList<SerialPortPtr>&) {}
void ViewController::setSerialPort(const SerialPortPtr&) {}
void ViewController::serialPortWasOpened(SerialPort*) {}
void ViewController::serialPortWasClosed(SerialPort*) {}
void ViewController::serialPortDidReceiveData(SerialPort*, const QByteArray&) {}
void ViewController::serialPortWasRemovedFromSystem(SerialPort*) {}
void ViewController::serialPortDidEncounterError(SerialPort*, const QString&) {}
void ViewController::userNotificationCenterDidDeliverNotification(std::uint32_t) {}
bool ViewController::userNotificationCenterShouldPresentNotification(std::uint32_t) const
{
    return true;
}
