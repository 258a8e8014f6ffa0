// Logging category of the window, its buttons and its alerts.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcChrome)
