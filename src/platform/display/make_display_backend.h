// Picks the display backend of the running session. ORVANE_DISPLAY_BACKEND
// (mutter, wlroots, x11, kde) overrides the choice.
#pragma once

#include <QList>
#include <QString>
#include <memory>

class DisplayBackend;

enum class DisplayBackendKind { Mutter, Wlroots, X11, Kde };

// What decides the choice; read from the environment and the session bus.
struct DisplaySessionFacts {
    QString override; // ORVANE_DISPLAY_BACKEND
    QString currentDesktop; // XDG_CURRENT_DESKTOP, e.g. "GNOME", "ubuntu:GNOME", "sway", "KDE"
    QString sessionType; // XDG_SESSION_TYPE: "wayland", "x11", ...
    bool mutterOnBus = false; // org.gnome.Mutter.DisplayConfig answers on the session bus
    bool waylandDisplay = false; // WAYLAND_DISPLAY set
    bool x11Display = false; // DISPLAY set

    static DisplaySessionFacts fromEnvironment();
};

// The backends to try, best first. A valid override is the only candidate; an
// unknown one is ignored. GNOME's own API comes first where it answers; a Wayland
// session then tries KWin's output management on KDE and wlroots elsewhere, and
// X11 is used only outside Wayland (Xwayland's RandR cannot turn real outputs).
QList<DisplayBackendKind> displayBackendCandidates(const DisplaySessionFacts& facts);

// The second way to turn the same displays, if the session has one. Only GNOME on
// Xorg has two: X11 RandR behind Mutter. Nothing for any other primary: X11 is
// chosen only where Mutter does not answer, and an override asks for one way.
QList<DisplayBackendKind> fallbackDisplayBackendCandidates(DisplayBackendKind primary,
                                                           const DisplaySessionFacts& facts);

QString displayBackendKindName(DisplayBackendKind kind);

// Opens one backend; nothing when its service is not there.
std::unique_ptr<DisplayBackend> openDisplayBackend(DisplayBackendKind kind);

// The first candidate that opens, else a NullDisplayBackend (usable() false): never null.
// Call on the main thread, after the QCoreApplication exists.
std::unique_ptr<DisplayBackend>
makeDisplayBackend(const DisplaySessionFacts& facts = DisplaySessionFacts::fromEnvironment());

// The fallback for the given primary backend, or nothing (null) where the session has none.
std::unique_ptr<DisplayBackend>
makeFallbackDisplayBackend(const DisplayBackend& primary,
                           const DisplaySessionFacts& facts = DisplaySessionFacts::fromEnvironment());
