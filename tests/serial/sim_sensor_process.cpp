#include "sim_sensor_process.h"

#include <QElapsedTimer>

SimSensorProcess::SimSensorProcess(const QStringList& arguments)
{
    m_process.start(QStringLiteral(ORVANE_SIM_SENSOR), arguments);
    if (!m_process.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
    while (!m_process.canReadLine() && timer.elapsed() < 10000 && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    m_tty = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimSensorProcess::~SimSensorProcess() { quit(); }

void SimSensorProcess::command(const QByteArray& line)
{
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(1000);
}

void SimSensorProcess::quit()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    command("quit");
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QString SimSensorProcess::log()
{
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}
