#include "private_session_bus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

namespace {

const char* const kConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    if (!m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QString::fromLatin1(kConfig).arg(m_dir.path()).toUtf8());
    file.close();

    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
    while (!m_daemon.canReadLine() && timer.elapsed() < 10000)
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(1000);
    }
}

QString PrivateSessionBus::log() const
{
    return QString::fromLocal8Bit(const_cast<QProcess&>(m_daemon).readAllStandardError());
}

FakeNotificationServer::FakeNotificationServer(const QString& busAddress)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    m_process.setProcessEnvironment(environment);
    // Debian's python3 has the dbus module; a python3 earlier on PATH may not.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(ORVANE_HARNESS_DIR "/fake_notifications.py")});
    if (!m_process.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
    while (!m_ready && timer.elapsed() < 15000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        readOutput();
    }
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
}

void FakeNotificationServer::readOutput()
{
    m_stderr += QString::fromLocal8Bit(m_process.readAllStandardError());
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line == "READY")
            m_ready = true;
        else if (!line.isEmpty())
            m_calls << QJsonDocument::fromJson(line).object();
    }
}

QList<QJsonObject> FakeNotificationServer::calls()
{
    readOutput();
    return m_calls;
}

QList<QJsonObject> FakeNotificationServer::calls(const QString& name)
{
    QList<QJsonObject> matching;
    for (const QJsonObject& call : calls())
        if (call.value(QStringLiteral("call")).toString() == name)
            matching << call;
    return matching;
}
