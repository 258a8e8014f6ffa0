// The encipher matching the codec's BlockDecrypt: 18-round XXTEA over three
// words. Only the simulator and the tests encipher; the application never does.
#pragma once

#include "codec/protocol.h"

void BlockEncrypt(std::uint32_t v[3], const DeviceKey& key);
