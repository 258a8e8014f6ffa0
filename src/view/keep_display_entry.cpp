/*
 * Adds a checkable menu entry showing whether a display is locked and passes the user's choice to
 * the controller.
 */
#include "view/keep_display_entry.h"

#include <QCoreApplication>
#include <QMenu>

#include "core/rotation_locks.h"
#include "core/controller/view_controller.h"

void addKeepDisplayEntry(QMenu& menu, ViewController& controller, std::uint32_t displayNumber)
{
    const ItemSnapshot items = controller.itemSnapshot();
    const DisplayItemState* display = items.display(displayNumber);
    // A first display with showIndex 0 reads as 1; one missing from the snapshot reads as 0.
    const int shownNumber = display ? display->showIndex + 1 : 0;
    QAction* keep =
        menu.addAction(QCoreApplication::translate("MainView", "Keep display %1 as it is").arg(shownNumber));
    keep->setObjectName(QStringLiteral("keepDisplayAction"));
    keep->setCheckable(true);
    keep->setChecked(rotation_locks::isLocked(displayNumber));
    // Connected to triggered, which setChecked does not emit, so building the menu changes no
    // lock.
    QObject::connect(keep, &QAction::triggered, &controller, [&controller, displayNumber](bool kept) {
        controller.setDisplayKept(displayNumber, kept);
    });
}
