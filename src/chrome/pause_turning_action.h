// "Pause turning" in the title bar's settings menu and the tray's menu:
// checked while no display turns; toggling it pauses or resumes turning.
#pragma once

class QMenu;
class ViewController;

// The action follows the stored state each time the menu opens (the tray's
// menu lives as long as the tray). controller null: the current controller.
void addPauseTurningAction(QMenu* menu, ViewController* controller);
