// The device key the links decipher device-information reports with, read
// from the "DeviceKey" setting.
#pragma once

#include "codec/protocol.h"

#include <QString>

namespace settings {

// The key words for a stored text. A malformed text gives the default key and
// one warning naming the setting.
::DeviceKey deviceKeyFromText(const QString& text);

// The stored key, or the default when it is absent or malformed.
::DeviceKey readDeviceKey();

} // namespace settings
