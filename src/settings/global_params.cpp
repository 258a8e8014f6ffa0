#include "settings/global_params.h"

namespace {
std::atomic<GlobalParams*> g_params{nullptr};
} // namespace

namespace process {
GlobalParams* globalParams() { return g_params.load(std::memory_order_acquire); }
void setGlobalParams(GlobalParams* p) { g_params.store(p, std::memory_order_release); }
} // namespace process
