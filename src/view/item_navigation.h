// Moving the keyboard focus over the main view's items, and carrying a sensor
// to a display with the keys. Items are named by keys that outlive a redraw
// (a display's number, a sensor's ID), not by their place in the tables.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ItemNavigation {
public:
    // The items as the window shows them: the row of displays, and the sensors
    // (each on its display, or in the row of unlinked ones).
    struct Items {
        QStringList displays; // keys, in table order
        QStringList sensors; // sensor IDs, in table order
        // Where they stand, for the arrows: each item's horizontal centre (view
        // coordinates), and the display key a sensor stands on (empty: unlinked).
        QList<double> displayCentres;
        QList<double> sensorCentres;
        QStringList sensorsOn;
    };

    // Left and Right go along a row (displays, or sensors), Up and Down between
    // the two: to the sensor on a display or its display, else the nearest one.
    // Home and End go to the first and last item. Nothing wraps around.
    enum class Move { Left, Right, Up, Down, First, Last };

    static QString displayKey(std::uint32_t number) { return QStringLiteral("d:%1").arg(number); }
    static QString sensorKey(const QString& sensorId) { return QStringLiteral("s:") + sensorId; }
    static bool isSensorKey(const QString& key) { return key.startsWith(QLatin1String("s:")); }
    static QString idOf(const QString& key) { return key.mid(2); }

    // Takes the items as they are now: a focused or carried item that went away
    // is dropped (the focus moves to the first item, a carry ends).
    void update(const Items& items);

    // While a sensor is carried, over the displays only.
    void move(Move move);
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
    struct Spot {
        QString key;
        double centre = 0;
        QString on; // a sensor's display key
    };
    // The walkable items of one row, from left to right.
    QList<Spot> displayRow() const;
    QList<Spot> sensorRow() const;
    QStringList walkable() const;

    Items m_items;
    QString m_focused;
    QString m_carried;
};
