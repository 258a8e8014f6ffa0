#include "platform/latency_trace.h"

Q_LOGGING_CATEGORY(lcLatency, "orvane.latency", QtInfoMsg)
