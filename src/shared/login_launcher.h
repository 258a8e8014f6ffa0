// What passes between Orvane and its login helper, shared by both programs.
//
// Orvane tells a waiting helper that it runs with the D-Bus signal
// killLauncher(s identifier) of the interface com.kelvora.Orvane.Launcher at
// /com/kelvora/Orvane/Launcher, sent on the session bus by the owner of
// com.kelvora.Orvane; the helper takes it from that owner only.
//
// The helper starts Orvane with ORVANE_STARTED_AT_LOGIN=1 in its environment:
// an Orvane so started that finds another one running (started by its own
// autostart entry at the same login) leaves quietly instead of bringing that
// one's window forward.
#pragma once

namespace login_launcher {
inline constexpr const char* mainAppIdentifier = "com.kelvora.Orvane";
inline constexpr const char* path = "/com/kelvora/Orvane/Launcher";
inline constexpr const char* interface = "com.kelvora.Orvane.Launcher";
inline constexpr const char* name = "killLauncher";
inline constexpr const char* startedAtLoginVariable = "ORVANE_STARTED_AT_LOGIN";
} // namespace login_launcher
