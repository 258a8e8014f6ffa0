// The display item's "Touch and pen input" menu: the touch screens, tablets and
// pens the desktop lists, each ticked when it belongs to this display.
#pragma once

#include <cstdint>

class QMenu;
class ViewController;

void addInputDevicesMenu(QMenu& menu, ViewController& controller, std::uint32_t displayNumber);
