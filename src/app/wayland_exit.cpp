#include "app/wayland_exit.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>

#include "app/app_logging.h"

namespace wayland_exit {

void endBeforeQtTeardown(int status)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    qCDebug(lcApp, "Wayland: the process ends before Qt closes its connection");
    std::fflush(nullptr);
    std::exit(status);
#else
    Q_UNUSED(status);
#endif
}

} // namespace wayland_exit
