#include "app/x11_image_uploads.h"

#include <QByteArray>
#include <QtGlobal>

namespace x11_image_uploads {

namespace {
bool setByUs = false;
}

void askBeforeConnecting()
{
    if (qEnvironmentVariableIsSet(kVariable))
        return;
    setByUs = qputenv(kVariable, QByteArrayLiteral("1"));
}

void forgetAfterConnecting()
{
    if (!setByUs)
        return;
    qunsetenv(kVariable);
    setByUs = false;
}

} // namespace x11_image_uploads
