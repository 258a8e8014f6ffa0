#include "platform/latency_trace.h"

#include <QTimer>
#include <memory>

#include "platform/log_safe.h"

Q_LOGGING_CATEGORY(lcLatency, "orvane.latency", QtInfoMsg)

void latency::noteChunkReceived(qsizetype bytes, const char* from, const QString& name)
{
    if (!lcLatency().isDebugEnabled())
        return;
    // Posting the line wakes this thread's loop, which costs more than some
    // steps it times: the time is taken once it is posted.
    const auto received = std::make_shared<long long>(0);
    QTimer::singleShot(0, [received, bytes, from, name] {
        qCDebug(lcLatency).noquote() << QStringLiteral("chunk of %1 bytes from %2 %3 received at %4 us")
                                            .arg(bytes)
                                            .arg(QLatin1String(from), logSafe(name))
                                            .arg(*received);
    });
    *received = nowMicros();
}
