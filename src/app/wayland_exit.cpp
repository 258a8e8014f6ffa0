#include "app/wayland_exit.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>

namespace wayland_exit {

namespace {
Q_LOGGING_CATEGORY(lcWaylandExit, "orvane.app")
} // namespace

void endBeforeQtTeardown(int status)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    qCDebug(lcWaylandExit, "Wayland: the process ends before Qt closes its connection");
    std::fflush(nullptr);
    std::exit(status);
#else
    Q_UNUSED(status);
#endif
}

} // namespace wayland_exit
