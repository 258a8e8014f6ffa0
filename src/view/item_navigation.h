// Moving the keyboard focus over the main view's items, and carrying a sensor
// to a display with the keys. Items are named by keys that outlive a redraw
// (a display's number, a sensor's ID), not by their place in the tables.
#pragma once

#include <QString>
#include <QStringList>

class ItemNavigation {
public:
    // The items in the order the arrow keys walk them: displays, then sensors.
    struct Items {
        QStringList displays;
        QStringList sensors;
    };

    static QString displayKey(std::uint32_t number) { return QStringLiteral("d:%1").arg(number); }
    static QString sensorKey(const QString& sensorId) { return QStringLiteral("s:") + sensorId; }
    static bool isSensorKey(const QString& key) { return key.startsWith(QLatin1String("s:")); }
    static QString idOf(const QString& key) { return key.mid(2); }

    // Takes the items as they are now: a focused or carried item that went away
    // is dropped (the focus moves to the first item, a carry ends).
    void update(const Items& items);

    // Forward (+1) or back (-1), wrapping; while a sensor is carried, over the
    // displays only.
    void step(int direction);
    // Space or Enter on a sensor: picks it up, its display (if any) chosen first.
    // False when the focus is not on a sensor.
    bool pickUp(const QString& linkedDisplayKey);
    // Enter while carrying: the chosen display's key, and the carry ends.
    QString putDown();
    void cancel();
    void focusOn(const QString& key);

    QString focused() const { return m_focused; }
    bool carrying() const { return !m_carried.isEmpty(); }
    QString carried() const { return m_carried; }

private:
    QStringList walkable() const;

    Items m_items;
    QString m_focused;
    QString m_carried;
};
