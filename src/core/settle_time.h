// How long a sensor must report the same orientation before its display
// turns: 0 (at once, the default), 500, 1000 or 2000 ms. A monitor carried
// through 90 degrees on its way to 180 then does not flash through portrait.
// Stored; any thread: read once from the store, then from memory.
#pragma once

#include <QList>

namespace settle_time {

// The choices the settings offer, shortest first.
QList<int> choicesMs();
bool isValidMs(int ms);
int delayMs();
// Stores the choice; false for one that is not offered.
bool setDelayMs(int ms);
// Reads the store again at the next use.
void forgetCached();

} // namespace settle_time
