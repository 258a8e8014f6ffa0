// Hit test and drop of a dragged sensor item.
#include "core/view_controller.h"

std::shared_ptr<MySensorItem> ViewController::GetDraggingView_sensor(QPointF) { return nullptr; }
void ViewController::DropView_sensor(const std::shared_ptr<MySensorItem>&) {}
