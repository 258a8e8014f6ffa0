// The display table follows the attached displays.
#include "core/view_controller.h"

void ViewController::RefreshDisplayItems() { Redraw(); }
