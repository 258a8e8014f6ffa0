// The values there is one of for the whole process.
#pragma once

#include <atomic>
#include <cstdint>

#include "links/link_instances.h"
#include "settings/global_params.h"
#include "status/error_msg_maner.h"

class ViewController;

namespace process {
// Published by viewWillAppear; reports that arrive before that are dropped. It is
// also what the links report to and what the error table tells of a change.
// Setting another (null at the controller's end) returns once no other thread is
// inside the one before through either way, and none can enter it.
ViewController* currentController();
void setCurrentController(ViewController* controller);

inline std::atomic<std::uint64_t> startTick{0};
inline std::atomic<std::int32_t> currentEdition{-1};
} // namespace process
