// The status line, the disable-sensor notice and the help link.
#include "core/view_controller.h"

void ViewController::myRefreshErrorMsgLabel() {}
void ViewController::refreshErrorMsgLabel()
{
    QMetaObject::invokeMethod(this, &ViewController::myRefreshErrorMsgLabel, Qt::QueuedConnection);
}
void ViewController::MyRefreshUILabels() {}
void ViewController::RefreshUILabels()
{
    QMetaObject::invokeMethod(this, &ViewController::MyRefreshUILabels, Qt::QueuedConnection);
}
void ViewController::howToFixButtonClick() {}
