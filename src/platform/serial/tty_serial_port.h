// A serial port served by QSerialPort. It belongs to the thread that made it:
// write() and close() from other threads are carried out there, in order.
#pragma once

#include <QFileSystemWatcher>
#include <QSerialPort>
#include <memory>

#include "platform/serial_port.h"

class TtyReadSet;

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
    // Reports the closure of a port that hung up (or closes an open one).
    void reportClosure() { closeNow(); }
    // The other end hung up: the port stopped reading, its closure not yet reported.
    bool hasHungUp() const { return m_hungUp; }

    // A shared handle whose last owner, on any thread, leaves the deletion to the
    // port's own thread.
    static SerialPortPtr makeShared(QString name, QString devicePath);

signals:
    // The terminal hung up: a read error with the other end gone (poll says
    // so, or EIO, or its node went). The port no longer reads; whoever owns it
    // reports the closure once it knows whether the node went with it. Any
    // other read error is reported once, and reading goes on.
    void hungUp();

private:
    void closeNow();
    // A node that refused us may get its group a moment later (udev): try again
    // when its attributes change, until the port opens or is closed.
    void watchForAccess();
    void stopWatchingForAccess();
    void retryOpen();
    void writeNow(const QByteArray& bytes);
    void readAvailable();
    // Reads come through the thread's epoll set rather than QSerialPort's own
    // notifier; without the set, QSerialPort reads as before.
    void watchReads();
    void stopWatchingReads();
    void readReady(std::uint32_t events);
    // A read that failed or found nothing: a hang-up, or one failure reported once.
    void readFailed(int readErrno, const QString& why);
    void handleError(QSerialPort::SerialPortError error);
    // The port hung up (the other end closed, the device went), as opposed to
    // one read that failed.
    bool otherEndGone(int readErrno) const;
    bool onOwnThread() const;

    QString m_name;
    QString m_devicePath;
    QSerialPort m_port;
    QString m_errorString;
    OpenFailure m_openFailure = OpenFailure::None;
    bool m_configuring = false; // errors while opening are the open's result
    bool m_closing = false;
    bool m_hungUp = false;
    bool m_readFailing = false; // a read failed and none has succeeded since
    std::unique_ptr<QFileSystemWatcher> m_accessWatcher;
    std::shared_ptr<TtyReadSet> m_readSet;
    std::uint64_t m_readWatch = 0; // in m_readSet; 0: QSerialPort reads
};
