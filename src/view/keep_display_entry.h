// "Keep display N as it is" in a display item's menu: checked while the
// display is locked; toggling it locks or frees the display.
#pragma once

#include <cstdint>

class QMenu;
class ViewController;

void addKeepDisplayEntry(QMenu& menu, ViewController& controller, std::uint32_t displayNumber);
