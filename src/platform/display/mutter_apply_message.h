// ApplyMonitorsConfig as a message of a MainLoopBus: the arguments that
// mutter_state::applyArguments() gives Qt D-Bus, marshalled for sd-bus.
#pragma once

#include <cstdint>

#include "platform/display/main_loop_bus.h"
#include "platform/display/mutter_state.h"

namespace mutter_apply_message {

// The call to Mutter's DisplayConfig that applies the plan against `serial`; null
// (and a log line saying why) when the connection is not open or a value has no
// D-Bus form here.
MainLoopBus::Message make(MainLoopBus& bus, const MutterState& state, std::uint32_t serial,
                          const QList<MutterLogicalMonitorConfig>& plan);

} // namespace mutter_apply_message
