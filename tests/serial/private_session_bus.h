// A private D-Bus bus for one test (a dbus-daemon of its own, nothing
// activatable on it), and the fake notification server that can run on it.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    bool isValid() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

class FakeNotificationServer {
public:
    explicit FakeNotificationServer(const QString& busAddress);
    ~FakeNotificationServer();

    bool isValid() const { return m_ready; }
    // The calls received so far ("call": "Notify" or "CloseNotification").
    QList<QJsonObject> calls();
    QList<QJsonObject> calls(const QString& name);
    QString log() const { return m_stderr; }

private:
    void readOutput();

    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_calls;
    QString m_stderr;
    bool m_ready = false;
};
