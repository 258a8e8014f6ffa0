// The sensor table: registration and removal.
#include "core/view_controller.h"

void MySensorItem::myIni(const RegDeviceParam&) {}
void ViewController::CreateSensorDevice(const RegDeviceParam&) {}
void ViewController::OnDeviceRemoved(std::uint32_t, std::int64_t) {}
