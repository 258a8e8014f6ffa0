#include "platform/display/make_display_backend.h"

#include <QDBusConnection>

#include "platform/display_log.h"
#include "platform/display/kde_display_backend.h"
#include "platform/display/mutter_display_backend.h"
#include "platform/display/null_display_backend.h"
#include "platform/display/wlroots_display_backend.h"
#include "platform/display/x11_display_backend.h"

namespace {

// XDG_CURRENT_DESKTOP is a colon-separated list, e.g. "ubuntu:GNOME".
bool desktopIs(const QString& desktop, QLatin1String name)
{
    for (const QString& part : desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (part.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isGnome(const QString& desktop) { return desktopIs(desktop, QLatin1String("GNOME")); }

bool isKde(const QString& desktop) { return desktopIs(desktop, QLatin1String("KDE")); }

std::optional<DisplayBackendKind> kindNamed(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("mutter"))
        return DisplayBackendKind::Mutter;
    if (n == QLatin1String("wlroots"))
        return DisplayBackendKind::Wlroots;
    if (n == QLatin1String("x11"))
        return DisplayBackendKind::X11;
    if (n == QLatin1String("kde"))
        return DisplayBackendKind::Kde;
    return std::nullopt;
}

bool waylandSession(const DisplaySessionFacts& f)
{
    return f.sessionType == QLatin1String("wayland") || (f.sessionType.isEmpty() && f.waylandDisplay);
}

} // namespace

DisplaySessionFacts DisplaySessionFacts::fromEnvironment()
{
    DisplaySessionFacts f;
    f.override = qEnvironmentVariable("ORVANE_DISPLAY_BACKEND");
    f.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    f.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE").trimmed().toLower();
    f.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    f.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    f.mutterOnBus = MutterDisplayBackend::available(QDBusConnection::sessionBus());
    return f;
}

QString displayBackendKindName(DisplayBackendKind kind)
{
    switch (kind) {
    case DisplayBackendKind::Mutter: return QStringLiteral("mutter");
    case DisplayBackendKind::Wlroots: return QStringLiteral("wlroots");
    case DisplayBackendKind::X11: return QStringLiteral("x11");
    case DisplayBackendKind::Kde: return QStringLiteral("kde");
    }
    return {};
}

QList<DisplayBackendKind> displayBackendCandidates(const DisplaySessionFacts& f)
{
    if (!f.override.isEmpty()) {
        if (const auto kind = kindNamed(f.override))
            return {*kind};
        qCWarning(lcDisplay,
                  "ORVANE_DISPLAY_BACKEND=%s is not one of mutter, wlroots, x11, kde; choosing by session",
                  qPrintable(f.override));
    }
    QList<DisplayBackendKind> out;
    if (f.mutterOnBus)
        out.append(DisplayBackendKind::Mutter);
    if (waylandSession(f)) {
        if (f.waylandDisplay && isKde(f.currentDesktop))
            out.append(DisplayBackendKind::Kde);
        else if (f.waylandDisplay && !isGnome(f.currentDesktop))
            out.append(DisplayBackendKind::Wlroots);
    } else if (f.x11Display) {
        out.append(DisplayBackendKind::X11);
    }
    return out;
}

QList<DisplayBackendKind> fallbackDisplayBackendCandidates(DisplayBackendKind primary,
                                                           const DisplaySessionFacts& f)
{
    if (!f.override.isEmpty() && kindNamed(f.override))
        return {}; // the user asked for exactly one way
    // GNOME on Xorg is the one session with two ways. X11 comes first only where
    // Mutter does not answer, so under X11 (and Mutter on Wayland, wlroots) there is none.
    if (primary == DisplayBackendKind::Mutter && f.x11Display && !waylandSession(f))
        return {DisplayBackendKind::X11};
    return {};
}

std::unique_ptr<DisplayBackend> openDisplayBackend(DisplayBackendKind kind)
{
    switch (kind) {
    case DisplayBackendKind::Mutter:
        if (!MutterDisplayBackend::available(QDBusConnection::sessionBus())) {
            qCInfo(lcDisplay, "Mutter: org.gnome.Mutter.DisplayConfig is not on the session bus");
            return nullptr;
        }
        return std::make_unique<MutterDisplayBackend>(QDBusConnection::sessionBus());
    case DisplayBackendKind::Wlroots: return WlrootsDisplayBackend::open();
    case DisplayBackendKind::X11: return X11DisplayBackend::open();
    case DisplayBackendKind::Kde: return KdeDisplayBackend::open();
    }
    return nullptr;
}

std::unique_ptr<DisplayBackend> makeDisplayBackend(const DisplaySessionFacts& facts)
{
    for (const DisplayBackendKind kind : displayBackendCandidates(facts)) {
        if (std::unique_ptr<DisplayBackend> backend = openDisplayBackend(kind)) {
            qCInfo(lcDisplay, "display backend: %s", qPrintable(backend->name()));
            return backend;
        }
    }
    qCWarning(lcDisplay,
              "no display backend for this session (desktop \"%s\", session type \"%s\"): "
              "displays cannot be turned",
              qPrintable(facts.currentDesktop), qPrintable(facts.sessionType));
    return std::make_unique<NullDisplayBackend>();
}

std::unique_ptr<DisplayBackend> makeFallbackDisplayBackend(const DisplayBackend& primary,
                                                           const DisplaySessionFacts& facts)
{
    const std::optional<DisplayBackendKind> kind = kindNamed(primary.name());
    if (!kind)
        return nullptr;
    for (const DisplayBackendKind fallback : fallbackDisplayBackendCandidates(*kind, facts)) {
        if (std::unique_ptr<DisplayBackend> backend = openDisplayBackend(fallback)) {
            qCInfo(lcDisplay, "fallback display backend: %s", qPrintable(backend->name()));
            return backend;
        }
    }
    return nullptr;
}
