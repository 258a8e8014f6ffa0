// A trace of one orientation change through Orvane, for the latency benchmark:
// when serial bytes arrive and when a rotation request goes out and returns.
// Off by default; QT_LOGGING_RULES="orvane.latency=true" turns it on. qCDebug
// evaluates nothing while the category is off, so the trace costs one check.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcLatency)

namespace latency {

// steady_clock (CLOCK_MONOTONIC) microseconds: comparable with the timestamps
// other processes on the machine take from the same clock.
inline long long nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Stamps a chunk of `bytes` bytes from `from` ("serial port", "BLE
// characteristic") `name` as received now, when the trace is on. The line is
// written once the event being handled is done: a write wakes whoever reads the
// log, which costs more than the work between two stamps. `from` is a literal.
void noteChunkReceived(qsizetype bytes, const char* from, const QString& name);

} // namespace latency
