#include "links/sensor_events.h"

#include <atomic>

namespace {
std::atomic<SensorEvents*> g_events{nullptr};
} // namespace

namespace process {
SensorEvents* sensorEvents() { return g_events.load(std::memory_order_acquire); }
void setSensorEvents(SensorEvents* events) { g_events.store(events, std::memory_order_release); }
} // namespace process
