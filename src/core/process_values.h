// The values there is one of for the whole process.
#pragma once

#include <atomic>
#include <cstdint>

class ViewController;
class GlobalParams;
class ErrorMsgManer;

namespace process {
// Published by viewWillAppear; reports that arrive before that are dropped.
ViewController* currentController();
void setCurrentController(ViewController* controller);

GlobalParams* globalParams();
void setGlobalParams(GlobalParams* params);

ErrorMsgManer* errorMsgManer();
void setErrorMsgManer(ErrorMsgManer* table);

inline std::atomic<std::uint64_t> startTick{0};
inline std::atomic<std::uint32_t> instanceCounter{0};
inline std::atomic<std::int32_t> currentEdition{-1};
} // namespace process
