#include "view/main_view_accessible.h"

#include <QWindow>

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
    if (t != QAccessible::Name || !m_view)
        return QString();
    const auto item = m_view->accessibleItem(m_key);
    return item ? item->name : QString();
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
    const std::lock_guard lock(m_controller->pAccCriticical);
    for (const auto& display : m_controller->pDisplayArray) {
        const QString key = ItemNavigation::displayKey(display->deviceID);
        item_descriptions::DisplayFacts facts;
        facts.number = display->showIndex + 1;
        facts.angle = turnOf(display->deviceID);
        if (display->linkedSensor)
            facts.sensorId = display->linkedSensor->sensorIDStr;
        facts.locked = rotation_locks::holds(display->deviceID);
        items.append({key, item_descriptions::describeDisplay(facts),
                      item_painter::paintedArea(display->frame(), h), key == chosen});
    }
    for (const auto& sensor : m_controller->pSensorArray) {
        const QString key = ItemNavigation::sensorKey(sensor->sensorIDStr);
        item_descriptions::SensorFacts facts;
        facts.sensorId = sensor->sensorIDStr;
        facts.bluetooth = sensor->fromBleFlg != 0;
        facts.displayNumber = sensor->linkedDisplay ? sensor->linkedDisplay->showIndex + 1 : 0;
        facts.angle = reportedAngle(sensor->orientaitonValue);
        items.append({key, item_descriptions::describeSensor(facts),
                      item_painter::paintedArea(sensor->frame(), h), key == carried});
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
