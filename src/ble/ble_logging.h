// Logging categories of the saved BLE list, auto-connect, the BLE link and
// the BLE central.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBleList)
Q_DECLARE_LOGGING_CATEGORY(lcBleConnect)
Q_DECLARE_LOGGING_CATEGORY(lcBleLink)
Q_DECLARE_LOGGING_CATEGORY(lcBleCentral)
