#include "view/input_devices_menu.h"

#include <QCoreApplication>
#include <QMenu>

#include "core/controller/view_controller.h"
#include "core/input_mappings.h"
#include "platform/input_mapper.h"

namespace {

QString text(const char* source) { return QCoreApplication::translate("InputDevicesMenu", source); }

} // namespace

void addInputDevicesMenu(QMenu& menu, ViewController& controller, std::uint32_t displayNumber)
{
    QMenu* inputs = menu.addMenu(text(QT_TRANSLATE_NOOP("InputDevicesMenu", "Touch and pen input")));
    InputMapper* mapper = controller.platform().inputMapper;
    if (!mapper || !mapper->takesMappings()) {
        inputs
            ->addAction(text(QT_TRANSLATE_NOOP("InputDevicesMenu",
                                               "This desktop does not take a mapping of input to a display")))
            ->setEnabled(false);
        return;
    }
    const QStringList mine = input_mappings::devicesOf(displayNumber);
    bool any = false;
    for (const InputDevice& device : mapper->devices()) {
        // A pointer tied by a script is listed too, so that it can be untied here.
        if (!device.absolute && !mine.contains(device.name))
            continue;
        any = true;
        QAction* action = inputs->addAction(device.name);
        action->setCheckable(true);
        action->setChecked(mine.contains(device.name));
        QObject::connect(action, &QAction::toggled, &controller,
                         [&controller, name = device.name, displayNumber](bool tied) {
                             if (tied)
                                 controller.MapInputDevice(name, displayNumber);
                             else
                                 controller.ClearInputDevice(name);
                         });
    }
    if (!any)
        inputs->addAction(text(QT_TRANSLATE_NOOP("InputDevicesMenu", "No touch screen or pen is attached")))
            ->setEnabled(false);
}
