#include "fuzz_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

QString fuzz::settingsFolder()
{
    static QTemporaryDir home;
    static const bool made = [] {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        return QDir(home.path()).mkpath(QStringLiteral("Kelvora"));
    }();
    check(made);
    return home.path() + QStringLiteral("/Kelvora");
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("ORVANE_FUZZ_VERBOSE"))
        qInstallMessageHandler(dropMessage);
    return 0;
}
