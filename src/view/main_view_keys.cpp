// Linking without a mouse: the arrow keys walk the items as they stand, Home
// and End go to the first and last; Space or Enter picks a sensor up, the
// arrows then choose a display and Enter links it there through the same drop
// as a drag; Escape puts it back. The context menu (right click, the Menu key
// or Shift+F10) offers the same links and the mounting offset.
#include <algorithm>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>

#include "core/mounting_offsets.h"
#include "core/sensor_commands.h"
#include "core/controller/view_controller.h"
#include "view/input_devices_menu.h"
#include "view/keep_display_entry.h"
#include "view/main_view.h"
#include "view/view_logging.h"

namespace {
constexpr qreal kFocusRingWidth = 2.0;

std::uint32_t displayNumberOf(const QString& key) { return ItemNavigation::idOf(key).toUInt(); }
} // namespace

bool MainView::linkSensorToDisplay(const QString& sensorId, std::uint32_t displayNumber)
{
    const SensorCommandResult result = m_controller->linkSensor(sensorId, displayNumber);
    if (result != SensorCommandResult::Done)
        qCInfo(lcMainView, "Sensor %s cannot be linked to display %u: %s", qPrintable(sensorId),
               displayNumber,
               result == SensorCommandResult::UnknownSensor ? "no such sensor" : "no such display");
    return result == SensorCommandResult::Done;
}

bool MainView::pickUpFocusedSensor()
{
    QString linked;
    const ItemSnapshot items = m_controller->itemSnapshot();
    if (const SensorItemState* sensor = items.sensor(ItemNavigation::idOf(m_navigation.focused())))
        if (sensor->linkedDisplay)
            linked = ItemNavigation::displayKey(*sensor->linkedDisplay);
    if (!m_navigation.pickUp(linked))
        return false;
    const QString sensorId = ItemNavigation::idOf(m_navigation.carried());
    qCDebug(lcMainView, "Sensor %s picked up with the keyboard", qPrintable(sensorId));
    announcePickedUp(sensorId);
    return true;
}

void MainView::putDownCarriedSensor()
{
    const QString sensorId = ItemNavigation::idOf(m_navigation.carried());
    const QString target = m_navigation.putDown();
    if (!target.isEmpty() && linkSensorToDisplay(sensorId, displayNumberOf(target)))
        announceLinked(sensorId, target);
}

void MainView::cancelCarry()
{
    const QString sensorId = ItemNavigation::idOf(m_navigation.carried());
    m_navigation.cancel();
    announcePutBack(sensorId);
}

void MainView::updateNavigation(const Scene& scene)
{
    const QString before = m_navigation.focused();
    ItemNavigation::Items items{scene.displayKeys, scene.sensorKeys, {}, {}, scene.sensorsOn};
    for (const item_painter::DisplayLook& display : scene.displays)
        items.displayCentres.append(display.frame.center().x());
    for (const item_painter::SensorLook& sensor : scene.sensors)
        items.sensorCentres.append(sensor.frame.center().x());
    m_navigation.update(items);
    if (m_navigation.focused() != before && hasFocus())
        announceFocus();
}

void MainView::keyPressEvent(QKeyEvent* event)
{
    const QString before = m_navigation.focused();
    const bool carried = m_navigation.carrying();
    switch (event->key()) {
    case Qt::Key_Left: m_navigation.move(ItemNavigation::Move::Left); break;
    case Qt::Key_Right: m_navigation.move(ItemNavigation::Move::Right); break;
    case Qt::Key_Up: m_navigation.move(ItemNavigation::Move::Up); break;
    case Qt::Key_Down: m_navigation.move(ItemNavigation::Move::Down); break;
    case Qt::Key_Home: m_navigation.move(ItemNavigation::Move::First); break;
    case Qt::Key_End: m_navigation.move(ItemNavigation::Move::Last); break;
    case Qt::Key_F10:
        // Shift+F10 stands for the Menu key, which many keyboards lack.
        if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        {
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()),
                                      event->modifiers());
            contextMenuEvent(&menuKey);
        }
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_navigation.carrying()) {
            putDownCarriedSensor();
        } else if (!pickUpFocusedSensor()) {
            QWidget::keyPressEvent(event);
            return;
        }
        break;
    case Qt::Key_Escape:
        if (!m_navigation.carrying()) {
            QWidget::keyPressEvent(event);
            return;
        }
        cancelCarry();
        break;
    case Qt::Key_I:
        if (event->modifiers() & ~Qt::KeypadModifier || ItemNavigation::isSensorKey(m_navigation.focused()) ||
            m_navigation.focused().isEmpty()) {
            QWidget::keyPressEvent(event);
            return;
        }
        emit identifyRequested(displayNumberOf(m_navigation.focused()));
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    if (m_navigation.focused() != before || m_navigation.carrying() != carried) {
        announceFocus();
        update();
    }
}

void MainView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    announceFocusAfterQt();
    update();
}

void MainView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_navigation.cancel();
    update();
}

void MainView::contextMenuEvent(QContextMenuEvent* event)
{
    QString key;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        key = m_navigation.carrying() ? m_navigation.carried() : m_navigation.focused();
    } else if (const auto sensor = m_controller->GetDraggingView_sensor(toViewPoint(event->pos()))) {
        key = ItemNavigation::sensorKey(sensor->sensorIDStr);
    } else {
        const QPointF p = toViewPoint(event->pos());
        for (const DisplayItemState& display : m_controller->itemSnapshot().displays)
            if (display.frame.contains(p))
                key = ItemNavigation::displayKey(display.deviceID);
    }
    if (key.isEmpty())
        return;
    m_navigation.focusOn(key);
    qCDebug(lcMainView, "Menu of item %s opened", qPrintable(key));

    QMenu menu(this);
    if (ItemNavigation::isSensorKey(key)) {
        const QString sensorId = ItemNavigation::idOf(key);
        QList<std::pair<int, std::uint32_t>> displays; // shown number, display number
        int linkedShown = 0;
        for (const DisplayItemState& display : m_controller->itemSnapshot().displays) {
            displays.append({display.showIndex + 1, display.deviceID});
            if (display.linkedSensor == sensorId)
                linkedShown = display.showIndex + 1;
        }
        std::sort(displays.begin(), displays.end());
        // Where it is now: marked, and not offered as a link.
        if (linkedShown > 0) {
            QAction* here = menu.addAction(tr("On display %1").arg(linkedShown));
            here->setCheckable(true);
            here->setChecked(true);
            here->setEnabled(false);
        }
        for (const auto& [shown, number] : displays)
            if (shown != linkedShown)
                menu.addAction(tr("Link to display %1").arg(shown), this,
                               [this, sensorId, number = number] { linkSensorToDisplay(sensorId, number); });
        QMenu* mounted = menu.addMenu(tr("Mounted turned by"));
        // One of four, as radio items.
        auto* offsets = new QActionGroup(mounted);
        offsets->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        const int current = mounting::offsetOf(sensorId);
        for (int degrees : {0, 90, 180, 270}) {
            QAction* action = mounted->addAction(tr("%1°").arg(degrees), this, [this, sensorId, degrees] {
                setSensorMountingOffset(*m_controller, sensorId, degrees);
            });
            action->setCheckable(true);
            action->setChecked(degrees == current);
            offsets->addAction(action);
        }
    } else {
        const std::uint32_t number = displayNumberOf(key);
        menu.addAction(tr("Show its number on the monitor"), this,
                       [this, number] { emit identifyRequested(number); });
        addKeepDisplayEntry(menu, *m_controller, number);
        addInputDevicesMenu(menu, *m_controller, number);
    }
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? mapToGlobal(focusRingRect(key).center())
                          : event->globalPos();
    menu.exec(at);
}

QRect MainView::focusRingRect(const QString& key) const
{
    const auto item = accessibleItem(key);
    return item ? item->rect : QRect();
}

void MainView::paintFocus(QPainter& painter, const Scene& scene) const
{
    if (!hasFocus())
        return;
    const double h = height();
    const auto frameOf = [&](const QString& key) -> std::optional<QRectF> {
        if (ItemNavigation::isSensorKey(key)) {
            const qsizetype i = scene.sensorKeys.indexOf(ItemNavigation::idOf(key));
            return i < 0 ? std::nullopt : std::optional(scene.sensors[i].frame);
        }
        const qsizetype i = scene.displayKeys.indexOf(key);
        return i < 0 ? std::nullopt : std::optional(scene.displays[i].frame);
    };
    const auto ring = [&](const QString& key, Qt::PenStyle style) {
        const auto frame = frameOf(key);
        if (!frame)
            return;
        const QRectF area = QRectF(item_painter::paintedArea(*frame, h)).adjusted(1.5, 1.5, -1.5, -1.5);
        QPen pen(palette().color(QPalette::Highlight), kFocusRingWidth, style);
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 4, 4);
        painter.restore();
    };
    if (m_navigation.carrying())
        ring(m_navigation.carried(), Qt::DashLine);
    ring(m_navigation.focused(), Qt::SolidLine);
}
