// A message box for what stops Orvane before any window of its own is up.
#pragma once

#include <QString>

// Shows `text` in a modal message box titled "Orvane" and returns once the user
// closed it. ORVANE_ALERT_TIMEOUT_MS, when set, closes it by itself after that
// many milliseconds, so that a test of the real program does not wait on it.
void showStartupAlert(const QString& text);
