#include "chrome/top_level_frame.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr const char* kFrameProperty = "orvaneTopLevelFrame";

QAccessibleInterface* frameFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property(kFrameProperty).toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void exposeAsFrame(QWidget* window)
{
    static const bool installed = [] {
        QAccessible::installFactory(frameFactory);
        return true;
    }();
    (void)installed;
    window->setProperty(kFrameProperty, true);
}
