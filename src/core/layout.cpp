// Window preparation, item placement and redraw requests.
#include "core/view_controller.h"

#include "core/process_values.h"

void ViewController::viewWillAppear()
{
    process::setCurrentController(this);
    RefreshDisplayItems();
    MyRefreshUILabels();
}
void ViewController::viewDidAppear() {}
void ViewController::RelayoutDisplayItems(bool) {}
void ViewController::Redraw()
{
    QMetaObject::invokeMethod(this, &ViewController::MyRedraw, Qt::QueuedConnection);
}
void ViewController::MyRedraw() { emit redrawRequested(); }
