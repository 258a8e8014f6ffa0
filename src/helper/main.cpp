// orvane-helper, the login helper: started by the desktop at login, it starts
// Orvane unless Orvane already runs, and has no window.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include "helper/app_delegate.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QCoreApplication::setApplicationName(QStringLiteral("orvane-helper"));
    AppDelegate delegate(QDBusConnection::sessionBus(), QCoreApplication::applicationFilePath());
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int status = QCoreApplication::exec();
    delegate.applicationWillTerminate();
    return status;
}
