// What a screen reader says of a main-view item: the same facts a sighted
// user reads off it (number, turn, linked sensor; ID, connection, report).
#pragma once

#include <QString>

namespace item_descriptions {

struct DisplayFacts {
    int number = 0; // as shown on the item, from 1
    int angle = 0; // its current turn, degrees
    QString sensorId; // empty: no sensor linked
    bool locked = false; // kept as it is: its sensor does not turn it
};

struct SensorFacts {
    QString sensorId;
    bool bluetooth = false;
    int displayNumber = 0; // 0: on no display
    int angle = -1; // its last report, degrees; -1: none yet
    int mountingOffset = 0; // degrees it is mounted turned by; it adds to the display's turn
};

QString describeDisplay(const DisplayFacts& facts);
QString describeSensor(const SensorFacts& facts);

} // namespace item_descriptions
