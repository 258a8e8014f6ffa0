#include "chrome/pause_turning_action.h"

#include <QCoreApplication>
#include <QMenu>

#include "core/process_values.h"
#include "core/rotation_locks.h"
#include "core/controller/view_controller.h"

void addPauseTurningAction(QMenu* menu, ViewController* controller)
{
    QAction* pause = menu->addAction(QCoreApplication::translate("SettingsMenu", "Pause turning"));
    pause->setObjectName(QStringLiteral("pauseTurningAction"));
    pause->setCheckable(true);
    pause->setChecked(rotation_locks::isPaused());
    QObject::connect(menu, &QMenu::aboutToShow, pause,
                     [pause] { pause->setChecked(rotation_locks::isPaused()); });
    // triggered, not toggled: only the user's choice reaches the controller.
    QObject::connect(pause, &QAction::triggered, menu, [controller](bool paused) {
        ViewController* target = controller ? controller : process::currentController();
        if (target)
            target->setTurningPaused(paused);
    });
}
