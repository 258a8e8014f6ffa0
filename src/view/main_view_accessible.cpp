#include "view/main_view_accessible.h"

#include <QWindow>

#include "core/mounting_offsets.h"
#include "core/orientation_table.h"
#include "core/rotation_locks.h"
#include "core/controller/view_controller.h"
#include "platform/display_backend.h"
#include "view/item_descriptions.h"
#include "view/main_view.h"

namespace {
QAccessibleInterface* mainViewFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("MainView") && object && object->isWidgetType())
        return new MainViewAccessible(static_cast<MainView*>(object));
    return nullptr;
}
} // namespace

void installMainViewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(mainViewFactory);
        return true;
    }();
    (void)installed;
}

MainViewAccessible::MainViewAccessible(MainView* view) : QAccessibleWidget(view, QAccessible::List) {}

MainView* MainViewAccessible::view() const { return static_cast<MainView*>(widget()); }

int MainViewAccessible::childCount() const { return int(view()->accessibleItems().size()); }

QAccessibleInterface* MainViewAccessible::child(int index) const
{
    const QList<MainView::AccessibleItem> items = view()->accessibleItems();
    if (index < 0 || index >= items.size())
        return nullptr;
    return view()->itemInterface(items.at(index).key);
}

int MainViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    const QString key = static_cast<const ViewItemAccessible*>(child)->key();
    const QList<MainView::AccessibleItem> items = view()->accessibleItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).key == key)
            return i;
    return -1;
}

QAccessibleInterface* MainViewAccessible::childAt(int x, int y) const
{
    const QPoint local = view()->mapFromGlobal(QPoint(x, y));
    const QList<MainView::AccessibleItem> items = view()->accessibleItems();
    // Sensors are drawn over displays: the last item that holds the point is the one seen.
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (it->rect.contains(local))
            return view()->itemInterface(it->key);
    return nullptr;
}

QAccessibleInterface* MainViewAccessible::focusChild() const
{
    const QString key = view()->focusedItemKey();
    return key.isEmpty() || !view()->hasFocus() ? nullptr : view()->itemInterface(key);
}

QString MainViewAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return MainView::tr("Displays and sensors");
    return QAccessibleWidget::text(t);
}

bool ViewItemAccessible::isValid() const { return m_view && m_view->accessibleItem(m_key).has_value(); }

QWindow* ViewItemAccessible::window() const { return m_view ? m_view->window()->windowHandle() : nullptr; }

QAccessibleInterface* ViewItemAccessible::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString ViewItemAccessible::text(QAccessible::Text t) const
{
    if (!m_view)
        return QString();
    if (t == QAccessible::Description) {
        if (ItemNavigation::isSensorKey(m_key))
            return MainView::tr("Press Space to pick the sensor up and link it to a display; the Menu key "
                                "sets how it is mounted");
        return m_view->carryingSensor() ? MainView::tr("Press Enter to link the carried sensor here")
                                        : MainView::tr("Press I to show its number on the monitor");
    }
    if (t != QAccessible::Name)
        return QString();
    const auto item = m_view->accessibleItem(m_key);
    return item ? item->name : QString();
}

const QString ViewItemAccessible::pickUpAction = QStringLiteral("Pick up");
const QString ViewItemAccessible::mountingAction = QStringLiteral("Mounting");
const QString ViewItemAccessible::linkAction = QStringLiteral("Link");
const QString ViewItemAccessible::identifyAction = QStringLiteral("Identify");

void* ViewItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList ViewItemAccessible::actionNames() const
{
    if (!m_view)
        return {};
    if (ItemNavigation::isSensorKey(m_key))
        return {pickUpAction, mountingAction};
    if (m_view->carryingSensor())
        return {linkAction, identifyAction};
    return {identifyAction};
}

QString ViewItemAccessible::localizedActionName(const QString& name) const
{
    if (name == pickUpAction)
        return MainView::tr("Pick up");
    if (name == mountingAction)
        return MainView::tr("Mounting");
    if (name == linkAction)
        return MainView::tr("Link");
    if (name == identifyAction)
        return MainView::tr("Identify");
    return QString();
}

QString ViewItemAccessible::localizedActionDescription(const QString& name) const
{
    if (name == pickUpAction)
        return MainView::tr("Picks the sensor up to link it to a display");
    if (name == mountingAction)
        return MainView::tr("Opens the menu that sets how the sensor is mounted");
    if (name == linkAction)
        return MainView::tr("Links the carried sensor to this display");
    if (name == identifyAction)
        return MainView::tr("Shows the display's number on its monitor");
    return QString();
}

void ViewItemAccessible::doAction(const QString& name)
{
    if (!m_view || !actionNames().contains(name))
        return;
    if (name == pickUpAction)
        m_view->pickUpSensorItem(m_key);
    else if (name == mountingAction)
        m_view->openItemMenu(m_key);
    else if (name == linkAction)
        m_view->putCarriedSensorOn(m_key);
    else if (name == identifyAction)
        emit m_view->identifyRequested(ItemNavigation::idOf(m_key).toUInt());
}

QStringList ViewItemAccessible::keyBindingsForAction(const QString& name) const
{
    if (name == pickUpAction)
        return {QStringLiteral("space")};
    if (name == mountingAction)
        return {QStringLiteral("Menu")};
    if (name == linkAction)
        return {QStringLiteral("Return")};
    if (name == identifyAction)
        return {QStringLiteral("i")};
    return {};
}

QRect ViewItemAccessible::rect() const
{
    if (!m_view)
        return QRect();
    const auto item = m_view->accessibleItem(m_key);
    if (!item)
        return QRect();
    return QRect(m_view->mapToGlobal(item->rect.topLeft()), item->rect.size());
}

QAccessible::State ViewItemAccessible::state() const
{
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    if (!m_view) {
        state.invalid = true;
        return state;
    }
    const auto item = m_view->accessibleItem(m_key);
    state.focused = m_view->hasFocus() && m_view->focusedItemKey() == m_key;
    state.selected = item && item->selected;
    return state;
}

// ---- MainView's side: the items, their interfaces and the events ----------------

QList<MainView::AccessibleItem> MainView::accessibleItems() const
{
    QList<DisplayInfo> screens;
    if (DisplayBackend* backend = m_controller->platform().display)
        screens = backend->screens();
    const auto turnOf = [&](std::uint32_t number) {
        for (const DisplayInfo& screen : screens)
            if (screen.number == number)
                return screen.angle;
        return 0;
    };
    const auto reportedAngle = [](std::int32_t value) {
        return value > 0 ? angleForRotationIndex(value - 1) : -1;
    };
    const QString carried = m_navigation.carrying() ? m_navigation.carried() : QString();
    const QString chosen = m_navigation.carrying() ? m_navigation.focused() : QString();
    const double h = height();

    QList<AccessibleItem> items;
    const ItemSnapshot snapshot = m_controller->itemSnapshot();
    for (const DisplayItemState& display : snapshot.displays) {
        const QString key = ItemNavigation::displayKey(display.deviceID);
        item_descriptions::DisplayFacts facts;
        facts.number = display.showIndex + 1;
        facts.angle = turnOf(display.deviceID);
        facts.sensorId = display.linkedSensor;
        facts.locked = rotation_locks::holds(display.deviceID);
        items.append({key, item_descriptions::describeDisplay(facts),
                      item_painter::paintedArea(display.frame, h), key == chosen});
    }
    for (const SensorItemState& sensor : snapshot.sensors) {
        const QString key = ItemNavigation::sensorKey(sensor.sensorIDStr);
        item_descriptions::SensorFacts facts;
        facts.sensorId = sensor.sensorIDStr;
        facts.bluetooth = sensor.fromBle;
        facts.displayNumber = sensor.linkedShowIndex + 1;
        facts.angle = reportedAngle(sensor.orientaitonValue);
        facts.mountingOffset = mounting::offsetOf(sensor.sensorIDStr);
        items.append({key, item_descriptions::describeSensor(facts),
                      item_painter::paintedArea(sensor.frame, h), key == carried});
    }
    return items;
}

std::optional<MainView::AccessibleItem> MainView::accessibleItem(const QString& key) const
{
    for (const AccessibleItem& item : accessibleItems())
        if (item.key == key)
            return item;
    return std::nullopt;
}

QAccessibleInterface* MainView::itemInterface(const QString& key) const
{
    const auto found = m_accessibleIds.find(key);
    if (found != m_accessibleIds.end())
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second))
            return known;
    auto* item = new ViewItemAccessible(const_cast<MainView*>(this), key);
    m_accessibleIds[key] = QAccessible::registerAccessibleInterface(item);
    return item;
}

int MainView::accessibleIndexOf(const QString& key) const
{
    const QList<AccessibleItem> items = accessibleItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).key == key)
            return i;
    return -1;
}

void MainView::announceFocus()
{
    if (!QAccessible::isActive() || !hasFocus())
        return;
    const int index = accessibleIndexOf(m_navigation.focused());
    if (index < 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(index);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selection(this, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&selection);
}

void MainView::announceFocusAfterQt()
{
    // Qt tells of the list's focus after this widget's focus-in event: the item's
    // focus, told later, is the one the screen reader keeps and reads.
    QMetaObject::invokeMethod(this, &MainView::announceFocus, Qt::QueuedConnection);
}

void MainView::announceChanges(const Scene& before, const Scene& after)
{
    // Reports come often; with no screen reader listening they cost nothing here.
    if (!QAccessible::isActive())
        return;
    if (before.displayKeys != after.displayKeys || before.sensorKeys != after.sensorKeys) {
        // Interfaces of items that went are dropped; the list is read anew.
        for (auto it = m_accessibleIds.begin(); it != m_accessibleIds.end();) {
            const QString id = ItemNavigation::idOf(it->first);
            const bool kept = ItemNavigation::isSensorKey(it->first) ? after.sensorKeys.contains(id)
                                                                     : after.displayKeys.contains(it->first);
            if (kept) {
                ++it;
            } else {
                QAccessible::deleteAccessibleInterface(it->second);
                it = m_accessibleIds.erase(it);
            }
        }
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
        return;
    }
    // A report or a link changes what an item says.
    const qsizetype displays = after.displays.size();
    for (qsizetype i = 0; i < displays + after.sensors.size(); ++i) {
        const bool changed = i < displays ? before.displays[i] != after.displays[i]
                                          : before.sensors[i - displays] != after.sensors[i - displays];
        if (!changed && i >= displays)
            continue;
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(int(i));
        QAccessible::updateAccessibility(&event);
    }
}
