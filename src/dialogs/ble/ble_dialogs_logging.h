// Logging category of the two Bluetooth dialogs.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBleDialogs)
