// orvane-sim-sensor as a child process: a sensor on a pseudo-terminal.
#pragma once

#include <QProcess>
#include <QStringList>

class SimSensorProcess {
public:
    explicit SimSensorProcess(const QStringList& arguments = {});
    ~SimSensorProcess();

    bool isValid() const { return !m_tty.isEmpty(); }
    // The pty slave to present as the sensor's device node.
    QString tty() const { return m_tty; }
    void command(const QByteArray& line);
    // Ends the simulator: its end of the pty closes, as when the cable is pulled.
    void quit();
    QString log();

private:
    QProcess m_process;
    QString m_tty;
    QString m_log;
};
