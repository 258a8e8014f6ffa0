#include "view/item_navigation.h"

#include <algorithm>
#include <cmath>

namespace {

// The spot nearest to centre; of two as near, the left one.
template <typename Spots> qsizetype nearestTo(const Spots& spots, double centre)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < spots.size(); ++i)
        if (best < 0 || std::abs(spots[i].centre - centre) < std::abs(spots[best].centre - centre))
            best = i;
    return best;
}

template <typename Spots> qsizetype indexOfKey(const Spots& spots, const QString& key)
{
    for (qsizetype i = 0; i < spots.size(); ++i)
        if (spots[i].key == key)
            return i;
    return -1;
}

template <typename Spots> void sortByCentre(Spots& spots)
{
    std::stable_sort(spots.begin(), spots.end(),
                     [](const auto& a, const auto& b) { return a.centre < b.centre; });
}

} // namespace

void ItemNavigation::update(const Items& items)
{
    m_items = items;
    if (!m_carried.isEmpty() && !items.sensors.contains(idOf(m_carried)))
        m_carried.clear();
    const QStringList keys = walkable();
    if (!keys.contains(m_focused))
        m_focused = keys.isEmpty() ? QString() : keys.first();
}

QList<ItemNavigation::Spot> ItemNavigation::displayRow() const
{
    QList<Spot> row;
    for (qsizetype i = 0; i < m_items.displays.size(); ++i)
        row.append({m_items.displays.at(i), m_items.displayCentres.value(i, double(i)), QString()});
    sortByCentre(row);
    return row;
}

QList<ItemNavigation::Spot> ItemNavigation::sensorRow() const
{
    QList<Spot> row;
    if (carrying())
        return row;
    for (qsizetype i = 0; i < m_items.sensors.size(); ++i)
        row.append({sensorKey(m_items.sensors.at(i)), m_items.sensorCentres.value(i, double(i)),
                    m_items.sensorsOn.value(i)});
    sortByCentre(row);
    return row;
}

QStringList ItemNavigation::walkable() const
{
    QStringList keys;
    for (const Spot& spot : displayRow() + sensorRow())
        keys.append(spot.key);
    return keys;
}

void ItemNavigation::move(Move move)
{
    const QList<Spot> displays = displayRow();
    const QList<Spot> sensors = sensorRow();
    if (displays.isEmpty() && sensors.isEmpty())
        return;
    const Spot& first = displays.isEmpty() ? sensors.first() : displays.first();
    const Spot& last = sensors.isEmpty() ? displays.last() : sensors.last();
    const bool onSensor = isSensorKey(m_focused);
    const QList<Spot>& row = onSensor ? sensors : displays;
    const qsizetype at = indexOfKey(row, m_focused);
    if (at < 0 || move == Move::First || move == Move::Last) {
        m_focused = move == Move::Last ? last.key : first.key;
        return;
    }
    const Spot& here = row.at(at);
    qsizetype to = -1;
    switch (move) {
    case Move::Left: to = at - 1; break;
    case Move::Right: to = at + 1 < row.size() ? at + 1 : -1; break;
    case Move::Up:
        if (onSensor) {
            to = indexOfKey(displays, here.on);
            if (to < 0)
                to = nearestTo(displays, here.centre);
            if (to >= 0)
                m_focused = displays.at(to).key;
        }
        return;
    case Move::Down:
        if (!onSensor) {
            to = std::find_if(sensors.begin(), sensors.end(),
                              [&](const Spot& s) { return s.on == here.key; }) -
                 sensors.begin();
            if (to == sensors.size())
                to = nearestTo(sensors, here.centre);
            if (to >= 0)
                m_focused = sensors.at(to).key;
        }
        return;
    case Move::First:
    case Move::Last: return;
    }
    if (to >= 0)
        m_focused = row.at(to).key;
}

bool ItemNavigation::pickUp(const QString& linkedDisplayKey)
{
    if (carrying() || !isSensorKey(m_focused))
        return false;
    m_carried = m_focused;
    if (m_items.displays.contains(linkedDisplayKey))
        m_focused = linkedDisplayKey;
    else
        m_focused = displayRow().isEmpty() ? QString() : displayRow().first().key;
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
