// Writes the settings as Orvane does, ten times over, into the settings folder
// of $XDG_CONFIG_HOME: a test runs it under strace, which ends it with SIGKILL
// in the middle of one of those writes.
#include <QCoreApplication>

#include "settings/settings_store.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    for (int i = 0; i < 10; ++i)
        settings::write(settings::SensorDisplayMapList, QStringLiteral("1a000000=%1").arg(i));
    return 0;
}
