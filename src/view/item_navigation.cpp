#include "view/item_navigation.h"

void ItemNavigation::update(const Items& items)
{
    m_items = items;
    if (!m_carried.isEmpty() && !items.sensors.contains(idOf(m_carried)))
        m_carried.clear();
    const QStringList keys = walkable();
    if (!keys.contains(m_focused))
        m_focused = keys.isEmpty() ? QString() : keys.first();
}

QStringList ItemNavigation::walkable() const
{
    QStringList keys;
    for (const QString& d : m_items.displays)
        keys.append(d);
    if (!carrying())
        for (const QString& s : m_items.sensors)
            keys.append(sensorKey(s));
    return keys;
}

void ItemNavigation::step(int direction)
{
    const QStringList keys = walkable();
    if (keys.isEmpty())
        return;
    const qsizetype at = keys.indexOf(m_focused);
    if (at < 0) {
        m_focused = direction < 0 ? keys.last() : keys.first();
        return;
    }
    const qsizetype n = keys.size();
    m_focused = keys.at(((at + direction) % n + n) % n);
}

bool ItemNavigation::pickUp(const QString& linkedDisplayKey)
{
    if (carrying() || !isSensorKey(m_focused))
        return false;
    m_carried = m_focused;
    if (m_items.displays.contains(linkedDisplayKey))
        m_focused = linkedDisplayKey;
    else
        m_focused = m_items.displays.isEmpty() ? QString() : m_items.displays.first();
    return true;
}

QString ItemNavigation::putDown()
{
    if (!carrying())
        return QString();
    const QString target = m_focused;
    m_focused = std::exchange(m_carried, QString());
    return m_items.displays.contains(target) ? target : QString();
}

void ItemNavigation::cancel()
{
    if (carrying())
        m_focused = std::exchange(m_carried, QString());
}

void ItemNavigation::focusOn(const QString& key)
{
    if (walkable().contains(key))
        m_focused = key;
}
