// Runs a GoogleTest binary with a QCoreApplication (for queued calls and
// timers) and a fresh settings directory, set before the first QSettings use.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "temporary_config_home.h"

int main(int argc, char** argv)
{
    TemporaryConfigHome config;
    if (!config.use())
        return 2;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
