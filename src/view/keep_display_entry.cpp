#include "view/keep_display_entry.h"

#include <QCoreApplication>
#include <QMenu>

#include "core/rotation_locks.h"
#include "core/controller/view_controller.h"

void addKeepDisplayEntry(QMenu& menu, ViewController& controller, std::uint32_t displayNumber)
{
    int shownNumber = 0;
    {
        const std::lock_guard lock(controller.pAccCriticical);
        for (const auto& display : std::as_const(controller.pDisplayArray))
            if (display->deviceID == displayNumber)
                shownNumber = display->showIndex + 1;
    }
    QAction* keep =
        menu.addAction(QCoreApplication::translate("MainView", "Keep display %1 as it is").arg(shownNumber));
    keep->setObjectName(QStringLiteral("keepDisplayAction"));
    keep->setCheckable(true);
    keep->setChecked(rotation_locks::isLocked(displayNumber));
    QObject::connect(keep, &QAction::triggered, &controller, [&controller, displayNumber](bool kept) {
        controller.setDisplayKept(displayNumber, kept);
    });
}
