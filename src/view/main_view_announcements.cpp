// What a screen reader says of the keyboard carry and of the items' actions. The
// focus moves with the carry and is read as ever; these sentences say what the
// focus alone cannot: a sensor is carried, where it went, that it went back.
#include <QCoreApplication>
#include <QContextMenuEvent>

#include "chrome/spoken_notice.h"
#include "core/controller/view_controller.h"
#include "view/main_view.h"

void MainView::announcePickedUp(const QString& sensorId)
{
    sayAfterEvents(
        tr("Sensor %1 picked up: choose a display with the arrow keys, Enter links, Escape cancels")
            .arg(sensorId));
}

void MainView::announceLinked(const QString& sensorId, const QString& displayKey)
{
    int shown = 0;
    for (const DisplayItemState& display : m_controller->itemSnapshot().displays)
        if (ItemNavigation::displayKey(display.deviceID) == displayKey)
            shown = display.showIndex + 1;
    if (shown > 0)
        sayAfterEvents(tr("Sensor %1 linked to display %2").arg(sensorId).arg(shown));
}

void MainView::announcePutBack(const QString& sensorId)
{
    sayAfterEvents(tr("Sensor %1 put back").arg(sensorId));
}

void MainView::sayAfterEvents(const QString& text)
{
    // The focus that moves with this key is told first; the sentence, told
    // last, is not cut short by it.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            if (!m_notice)
                m_notice = new SpokenNotice(window());
            m_notice->say(text);
        },
        Qt::QueuedConnection);
}

void MainView::pickUpSensorItem(const QString& key)
{
    if (m_navigation.carrying())
        cancelCarry();
    setFocus(Qt::OtherFocusReason);
    m_navigation.focusOn(key);
    if (m_navigation.focused() == key && pickUpFocusedSensor()) {
        announceFocus();
        update();
    }
}

void MainView::putCarriedSensorOn(const QString& displayKey)
{
    if (!m_navigation.carrying())
        return;
    m_navigation.focusOn(displayKey);
    if (m_navigation.focused() != displayKey)
        return;
    putDownCarriedSensor();
    announceFocus();
    update();
}

void MainView::openItemMenu(const QString& key)
{
    setFocus(Qt::OtherFocusReason);
    m_navigation.focusOn(key);
    if (m_navigation.focused() != key)
        return;
    announceFocus();
    update();
    // Posted: the menu runs its own loop, which must not run inside the caller's.
    const QPoint at = focusRingRect(key).center();
    QCoreApplication::postEvent(this,
                                new QContextMenuEvent(QContextMenuEvent::Keyboard, at, mapToGlobal(at)));
}
