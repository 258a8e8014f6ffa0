// What passes between Orvane and its login helper, shared by both programs.
//
// Orvane tells a waiting helper that it runs with the D-Bus signal
// killLauncher(s identifier) of the interface com.kelvora.Orvane.Launcher at
// /com/kelvora/Orvane/Launcher, sent on the session bus by the owner of
// com.kelvora.Orvane; the helper takes it from that owner only.
//
// Both ways of start at login run Orvane with --at-login: the helper passes it,
// and Orvane's own autostart entry has it in its Exec line. An Orvane so
// started that finds another one running (started the other way at the same
// login, in either order) leaves quietly instead of bringing that one's window
// forward.
#pragma once

namespace login_launcher {
inline constexpr const char* mainAppIdentifier = "com.kelvora.Orvane";
inline constexpr const char* path = "/com/kelvora/Orvane/Launcher";
inline constexpr const char* interface = "com.kelvora.Orvane.Launcher";
inline constexpr const char* name = "killLauncher";
inline constexpr const char* startedAtLoginOption = "at-login";
inline constexpr const char* startedAtLoginArgument = "--at-login";
} // namespace login_launcher
