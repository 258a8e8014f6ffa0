// A snapshot as fields: one map per sensor or display, keyed by the field names
// of SensorState and DisplayState. The state view sends it over D-Bus and
// `orvane --status --json` prints it.
#pragma once

#include <QList>
#include <QVariantMap>

#include "core/state_snapshot.h"

QList<QVariantMap> toVariantMaps(const QList<SensorState>& sensors);
QList<QVariantMap> toVariantMaps(const QList<DisplayState>& displays);
QList<SensorState> sensorsFromVariantMaps(const QList<QVariantMap>& maps);
QList<DisplayState> displaysFromVariantMaps(const QList<QVariantMap>& maps);
