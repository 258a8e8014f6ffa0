// The settings menu: six commands and two separators, each sent to the
// controller.
#pragma once

class QMenu;
class QWidget;
class ViewController;

// A new menu, owned by parent; its commands go to controller (or, when it is
// null, to the current controller at the time of the click).
QMenu* buildSettingsMenu(ViewController* controller, QWidget* parent);

// Adds the six commands and two separators to an existing menu.
void addSettingsMenuEntries(QMenu* menu, ViewController* controller);
