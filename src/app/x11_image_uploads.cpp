#include "app/x11_image_uploads.h"

#include "app/startup_variable.h"

namespace x11_image_uploads {

namespace {
StartupVariable variable(kVariable, QByteArrayLiteral("1"));
}

void askBeforeConnecting() { variable.set(); }

void forgetAfterConnecting() { variable.takeBack(); }

} // namespace x11_image_uploads
