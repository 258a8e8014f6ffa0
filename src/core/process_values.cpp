#include "core/process_values.h"

namespace {
std::atomic<ViewController*> g_controller{nullptr};
std::atomic<GlobalParams*> g_params{nullptr};
std::atomic<ErrorMsgManer*> g_errors{nullptr};
} // namespace

namespace process {
ViewController* currentController() { return g_controller.load(std::memory_order_acquire); }
void setCurrentController(ViewController* c) { g_controller.store(c, std::memory_order_release); }
GlobalParams* globalParams() { return g_params.load(std::memory_order_acquire); }
void setGlobalParams(GlobalParams* p) { g_params.store(p, std::memory_order_release); }
ErrorMsgManer* errorMsgManer() { return g_errors.load(std::memory_order_acquire); }
void setErrorMsgManer(ErrorMsgManer* t) { g_errors.store(t, std::memory_order_release); }
} // namespace process
