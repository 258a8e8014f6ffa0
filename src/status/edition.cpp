// Module functions and the edition of the connected sensors.
#include "core/view_controller.h"

void ViewController::RefreshModuleFunctions(std::int64_t, std::int32_t) {}
void ViewController::MyRefreshDeviceName() {}
void ViewController::RefreshDeviceName()
{
    QMetaObject::invokeMethod(this, &ViewController::MyRefreshDeviceName, Qt::QueuedConnection);
}
