#include "fuzz_support.h"

#include <QtGlobal>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("ORVANE_FUZZ_VERBOSE"))
        qInstallMessageHandler(dropMessage);
    return 0;
}
