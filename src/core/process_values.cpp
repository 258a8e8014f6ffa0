#include "core/process_values.h"

#include "core/controller/view_controller.h"
#include "links/sensor_events.h"

namespace {
std::atomic<ViewController*> g_controller{nullptr};
} // namespace

namespace process {
ViewController* currentController() { return g_controller.load(std::memory_order_acquire); }

void setCurrentController(ViewController* c)
{
    g_controller.store(c, std::memory_order_release);
    setSensorEvents(c);
    if (c)
        ErrorMsgManer::setChangedCallback([c] { c->refreshErrorMsgLabel(); });
    else
        ErrorMsgManer::setChangedCallback(nullptr);
}
} // namespace process
