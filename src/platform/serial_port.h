// The serial-port facility: ports with their open/close/write and what they
// report, and a manager that lists them and sees them come and go.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPort() override = default;

    virtual QString name() const = 0; // "usbserial-ttyUSB0", "ttyS0"
    virtual QString devicePath() const = 0; // "/dev/ttyUSB0"
    virtual bool isOpen() const = 0;
    // Open, close and write belong to the thread that owns the port; write and
    // close may be called from any thread and are carried out on that thread.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual void write(const QByteArray& bytes) = 0;
    virtual QString errorString() const = 0;
    // Why the last open() failed; a missing permission needs the user's action.
    enum class OpenFailure { None, PermissionDenied, NotFound, Busy, Other };
    virtual OpenFailure openFailure() const { return OpenFailure::None; }

signals:
    void opened();
    void closed();
    void dataReceived(const QByteArray& bytes);
    void removedFromSystem();
    void errorOccurred(const QString& error);
};

using SerialPortPtr = std::shared_ptr<SerialPort>;

class SerialPortManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPortManager() override = default;

    virtual QList<SerialPortPtr> availablePorts() = 0;

signals:
    void portsConnected(const QList<SerialPortPtr>& ports);
    void portsDisconnected(const QList<SerialPortPtr>& ports);
};
