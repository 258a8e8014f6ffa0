// Logging categories of the sensor registry, rotation, stored links and the
// display table.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
Q_DECLARE_LOGGING_CATEGORY(lcRotation)
Q_DECLARE_LOGGING_CATEGORY(lcStoredLinks)
Q_DECLARE_LOGGING_CATEGORY(lcDisplayTable)
Q_DECLARE_LOGGING_CATEGORY(lcInputMapping)
