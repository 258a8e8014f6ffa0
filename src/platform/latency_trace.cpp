#include "platform/latency_trace.h"

#include <QTimer>

Q_LOGGING_CATEGORY(lcLatency, "orvane.latency", QtInfoMsg)

void latency::writeAfterThisEvent(QString line)
{
    QTimer::singleShot(0, [line = std::move(line)] { qCDebug(lcLatency).noquote() << line; });
}
