// What the serial and the BLE link do alike with the sensor's protocol context.
#pragma once

#include <QByteArray>

#include "codec/protocol.h"

namespace link_frames {

// The device-information request (sequence 0) as a frame; empty if it cannot be built.
QByteArray deviceInfoRequest();

// Feeds received bytes of any length to the context; the callbacks run inside.
void feed(DataComingProcess_Param_& context, const QByteArray& data);

} // namespace link_frames
