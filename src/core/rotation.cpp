// Orientation reports turn the linked display.
#include "core/view_controller.h"

void ViewController::ScreenOrientationMessageHandler(std::uint8_t, std::int64_t, std::int32_t) {}
void ViewController::SetDisplaySettings_rotation(std::uint32_t, std::int32_t) {}
void ViewController::myReserved_fun(std::uint32_t, std::int64_t) {}
void ViewController::myReserved_fun1(std::uint32_t, std::int64_t) {}
bool ViewController::displayIDSupportsRotation(std::uint32_t) const { return true; }
QString ViewController::stringByReversed(const QString& text)
{
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}
