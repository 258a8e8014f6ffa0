#include "links/sensor_events.h"

namespace process {
GuardedTarget<SensorEvents*>& sensorEventsTarget()
{
    // Never destroyed: a link's thread may still report while the process exits.
    static auto* target = new GuardedTarget<SensorEvents*>;
    return *target;
}

void setSensorEvents(SensorEvents* events) { sensorEventsTarget().set(events); }
} // namespace process
