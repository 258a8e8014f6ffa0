#include "platform/latency_trace.h"

#include <QTimer>

#include "platform/log_safe.h"

Q_LOGGING_CATEGORY(lcLatency, "orvane.latency", QtInfoMsg)

void latency::noteChunkReceived(qsizetype bytes, const char* from, const QString& name)
{
    if (!lcLatency().isDebugEnabled())
        return;
    const long long now = nowMicros();
    QString line = QStringLiteral("chunk of %1 bytes from %2 %3 received at %4 us")
                       .arg(bytes)
                       .arg(QLatin1String(from), logSafe(name))
                       .arg(now);
    QTimer::singleShot(0, [line = std::move(line)] { qCDebug(lcLatency).noquote() << line; });
}
