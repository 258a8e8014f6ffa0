// The D-Bus signal by which Orvane tells its login helper that it runs, so the
// helper can quit: signal killLauncher(s identifier) of the interface
// com.kelvora.Orvane.Launcher at /com/kelvora/Orvane/Launcher, sent on the
// session bus by the owner of com.kelvora.Orvane. Shared by both programs.
#pragma once

namespace launcher_signal {
inline constexpr const char* mainAppIdentifier = "com.kelvora.Orvane";
inline constexpr const char* path = "/com/kelvora/Orvane/Launcher";
inline constexpr const char* interface = "com.kelvora.Orvane.Launcher";
inline constexpr const char* name = "killLauncher";
} // namespace launcher_signal
