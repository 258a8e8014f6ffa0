// Stopping, continuing and killing the compositor a session harness started, and
// watching that the event loop keeps running meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/types.h>

// The pid in the environment variable, or in the file it names (0 when neither).
inline pid_t pidFromEnvironment(const char* variable, bool isFile = false)
{
    const QByteArray value = qgetenv(variable);
    if (!isFile)
        return static_cast<pid_t>(value.toLongLong());
    QFile file(QString::fromLocal8Bit(value));
    if (value.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<pid_t>(file.readAll().trimmed().toLongLong());
}

// The process's name as the kernel knows it ("phoc"), empty when it is gone.
inline QByteArray processName(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// Gone, or a zombie nobody has reaped yet.
inline bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// Ticks every 20 ms and keeps the longest time between two ticks.
class EventLoopWatch {
public:
    EventLoopWatch()
    {
        m_sinceTick.start();
        QObject::connect(&m_ticker, &QTimer::timeout,
                         [this] { m_longestGapMs = std::max(m_longestGapMs, m_sinceTick.restart()); });
        m_ticker.start(20);
    }
    qint64 longestGapMs() const { return m_longestGapMs; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGapMs = 0;
};

// As a sensor that streams: asks for the angles in turn, one every intervalMs, for
// durationMs, running the event loop meanwhile.
inline void streamTurns(const std::function<void(int)>& request, const QList<int>& angles, int intervalMs,
                        int durationMs)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; clock.elapsed() < durationMs; ++i) {
        request(angles.at(i % angles.size()));
        QTest::qWait(intervalMs);
    }
}
