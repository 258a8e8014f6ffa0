#include "core/state_snapshot_maps.h"

QList<QVariantMap> toVariantMaps(const QList<SensorState>& sensors)
{
    QList<QVariantMap> maps;
    for (const SensorState& s : sensors) {
        maps << QVariantMap{{QStringLiteral("id"), s.id},
                            {QStringLiteral("connection"), s.connection},
                            {QStringLiteral("orientation"), s.orientation},
                            {QStringLiteral("display"), s.display},
                            {QStringLiteral("mounting"), s.mounting}};
    }
    return maps;
}

QList<QVariantMap> toVariantMaps(const QList<DisplayState>& displays)
{
    QList<QVariantMap> maps;
    for (const DisplayState& d : displays) {
        maps << QVariantMap{{QStringLiteral("index"), d.index},         {QStringLiteral("number"), d.number},
                            {QStringLiteral("connector"), d.connector}, {QStringLiteral("width"), d.width},
                            {QStringLiteral("height"), d.height},       {QStringLiteral("angle"), d.angle},
                            {QStringLiteral("sensor"), d.sensor},       {QStringLiteral("inputs"), d.inputs},
                            {QStringLiteral("locked"), d.locked}};
    }
    return maps;
}

QList<SensorState> sensorsFromVariantMaps(const QList<QVariantMap>& maps)
{
    QList<SensorState> sensors;
    for (const QVariantMap& m : maps) {
        SensorState s;
        s.id = m.value(QStringLiteral("id")).toString();
        s.connection = m.value(QStringLiteral("connection")).toString();
        s.orientation = m.value(QStringLiteral("orientation"), -1).toInt();
        s.display = m.value(QStringLiteral("display")).toInt();
        s.mounting = m.value(QStringLiteral("mounting")).toInt();
        sensors << s;
    }
    return sensors;
}

QList<DisplayState> displaysFromVariantMaps(const QList<QVariantMap>& maps)
{
    QList<DisplayState> displays;
    for (const QVariantMap& m : maps) {
        DisplayState d;
        d.index = m.value(QStringLiteral("index")).toInt();
        d.number = m.value(QStringLiteral("number")).toUInt();
        d.connector = m.value(QStringLiteral("connector")).toString();
        d.width = m.value(QStringLiteral("width")).toInt();
        d.height = m.value(QStringLiteral("height")).toInt();
        d.angle = m.value(QStringLiteral("angle")).toInt();
        d.sensor = m.value(QStringLiteral("sensor")).toString();
        d.inputs = m.value(QStringLiteral("inputs")).toStringList();
        d.locked = m.value(QStringLiteral("locked")).toBool();
        displays << d;
    }
    return displays;
}
