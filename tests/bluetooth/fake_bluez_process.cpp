#include "fake_bluez_process.h"

#include <QElapsedTimer>
#include <QJsonDocument>

namespace {

QDBusConnection connectTo(const QString& address)
{
    static int count = 0;
    return QDBusConnection::connectToBus(address, QStringLiteral("fake-bluez-control-%1").arg(++count));
}

} // namespace

FakeBluezProcess::FakeBluezProcess(const QString& busAddress, const QStringList& arguments)
    : m_bus(connectTo(busAddress))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("ORVANE_SIM_SENSOR"), QStringLiteral(ORVANE_SIM_SENSOR));
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral(ORVANE_HARNESS_DIR "/fake_bluez.py"),
                                QStringLiteral("--exit-with-stdin"), QStringLiteral("--disconnect-delay"),
                                QStringLiteral("0.2")} +
                        arguments);
    if (!m_process.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
    // Events of its start-up may come first.
    while (!m_ready && timer.elapsed() < 15000 && m_process.state() == QProcess::Running) {
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(100);
        while (m_process.canReadLine())
            m_ready = m_ready || m_process.readLine().trimmed() == "READY";
    }
}

FakeBluezProcess::~FakeBluezProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
}

QDBusMessage FakeBluezProcess::control(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.kelvora.FakeBluez"),
                                                       QStringLiteral("/com/kelvora/FakeBluez"),
                                                       QStringLiteral("com.kelvora.FakeBluez1"), method);
    call.setArguments(arguments);
    return m_bus.call(call, QDBus::Block, 10000);
}

QList<QJsonObject> FakeBluezProcess::events(const QString& kind, const QString& method)
{
    const QDBusMessage reply = control(QStringLiteral("Events"));
    QList<QJsonObject> matching;
    const QJsonArray all = QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
    for (const QJsonValue& value : all) {
        const QJsonObject event = value.toObject();
        if (!kind.isEmpty() && event.value(QStringLiteral("event")).toString() != kind)
            continue;
        if (!method.isEmpty() && event.value(QStringLiteral("method")).toString() != method)
            continue;
        matching << event;
    }
    return matching;
}

QString FakeBluezProcess::log()
{
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}
