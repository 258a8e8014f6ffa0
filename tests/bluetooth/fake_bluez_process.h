// The BlueZ double (tests/harness/fake_bluez.py) as a child process on a
// private bus, and its control interface.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QVariant>

class FakeBluezProcess {
public:
    FakeBluezProcess(const QString& busAddress, const QStringList& arguments = {});
    ~FakeBluezProcess();

    bool isValid() const { return m_ready; }
    // Calls a method of the control interface; returns the reply (an error
    // reply when the double refused).
    QDBusMessage control(const QString& method, const QVariantList& arguments = {});
    // The double's events so far, optionally only those of one kind ("call",
    // "write", "sim", ...) and, for calls, one method.
    QList<QJsonObject> events(const QString& kind = {}, const QString& method = {});
    QString log();

private:
    QProcess m_process;
    QDBusConnection m_bus;
    QString m_log;
    bool m_ready = false;
};
