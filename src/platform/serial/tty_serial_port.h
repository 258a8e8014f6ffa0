// A serial port served by QSerialPort. It belongs to the thread that made it:
// write() and close() from other threads are carried out there, in order.
#pragma once

#include <QSerialPort>

#include "platform/serial_port.h"

class TtySerialPort final : public SerialPort {
    Q_OBJECT
public:
    TtySerialPort(QString name, QString devicePath, QObject* parent = nullptr);
    ~TtySerialPort() override;

    QString name() const override { return m_name; }
    QString devicePath() const override { return m_devicePath; }
    bool isOpen() const override; // owning thread only
    bool open() override;
    void close() override;
    void write(const QByteArray& bytes) override;
    QString errorString() const override { return m_errorString; }
    OpenFailure openFailure() const override { return m_openFailure; }

    // The port has left the system: say so, then close it (reporting the closure).
    void reportRemoval();

    // A shared handle whose last owner, on any thread, leaves the deletion to the
    // port's own thread.
    static SerialPortPtr makeShared(QString name, QString devicePath);

private:
    void closeNow();
    void writeNow(const QByteArray& bytes);
    void handleError(QSerialPort::SerialPortError error);
    bool onOwnThread() const;

    QString m_name;
    QString m_devicePath;
    QSerialPort m_port;
    QString m_errorString;
    OpenFailure m_openFailure = OpenFailure::None;
    bool m_configuring = false; // errors while opening are the open's result
    bool m_closing = false;
};
