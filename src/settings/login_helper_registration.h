// Registers orvane-helper to be started at login: an autostart entry of its
// own, named after the helper's identifier.
#pragma once

#include <QString>

namespace login_helper {

inline constexpr const char* identifier = "com.kelvora.Orvane.OrvaneHelper";

// $XDG_CONFIG_HOME/autostart/com.kelvora.Orvane.OrvaneHelper.desktop
QString entryPath();

// Enable writes the entry that runs the helper at helperPath; disable removes
// it. True when the entry was written, or is gone afterwards.
bool setEnabled(const QString& helperPath, bool enable);

} // namespace login_helper
