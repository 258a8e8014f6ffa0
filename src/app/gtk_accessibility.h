#pragma once

// In a GNOME session Qt loads its GTK platform theme, and GTK starts its own
// accessibility bridge: the desktop then lists a second, empty application
// "orvane" beside Orvane's own. GTK draws no window of ours, so its bridge is
// kept out; GTK reads the choice once, while Qt loads the theme.
namespace gtk_accessibility {

inline constexpr const char* kVariable = "NO_AT_BRIDGE";

// Before QApplication.
void keepOutBeforeConnecting();
// After QApplication: the programs Orvane starts get GTK's bridge again.
void allowAfterConnecting();

} // namespace gtk_accessibility
