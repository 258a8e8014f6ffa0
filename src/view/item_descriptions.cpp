#include "view/item_descriptions.h"

#include <QCoreApplication>

namespace item_descriptions {

namespace {
QString describeDisplayLink(const DisplayFacts& facts)
{
    if (facts.sensorId.isEmpty())
        return QCoreApplication::translate("ItemDescriptions", "Display %1, turned %2°, no sensor")
            .arg(facts.number)
            .arg(facts.angle);
    return QCoreApplication::translate("ItemDescriptions", "Display %1, turned %2°, sensor %3")
        .arg(facts.number)
        .arg(facts.angle)
        .arg(facts.sensorId);
}
} // namespace

QString describeDisplay(const DisplayFacts& facts)
{
    const QString text = describeDisplayLink(facts);
    return facts.locked ? QCoreApplication::translate("ItemDescriptions", "%1, locked").arg(text) : text;
}

QString describeSensor(const SensorFacts& facts)
{
    const QString connection = facts.bluetooth ? QCoreApplication::translate("ItemDescriptions", "Bluetooth")
                                               : QCoreApplication::translate("ItemDescriptions", "USB");
    const QString place =
        facts.displayNumber > 0
            ? QCoreApplication::translate("ItemDescriptions", "on display %1").arg(facts.displayNumber)
            : QCoreApplication::translate("ItemDescriptions", "on no display");
    const QString report =
        facts.angle >= 0 ? QCoreApplication::translate("ItemDescriptions", "reports %1°").arg(facts.angle)
                         : QCoreApplication::translate("ItemDescriptions", "no report yet");
    const QString sensor = QCoreApplication::translate("ItemDescriptions", "Sensor %1, %2, %3, %4")
                               .arg(facts.sensorId, connection, place, report);
    if (facts.mountingOffset == 0)
        return sensor;
    // Said, because the display then turns by more than the sensor reports.
    return QCoreApplication::translate("ItemDescriptions", "%1, mounted turned %2°")
        .arg(sensor)
        .arg(facts.mountingOffset);
}

} // namespace item_descriptions
