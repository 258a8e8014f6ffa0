// The sensor and display items as they were at one moment, copied out of the
// controller's tables under its lock: what the window paints, a screen reader
// hears and the status view shows, read without the controller's lock.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

struct DisplayItemState {
    std::uint32_t deviceID = 0;
    std::int32_t showIndex = 0;
    QRectF frame; // view coordinates, origin bottom left
    bool disableRotate = false;
    QString linkedSensor; // the linked sensor's ID string; empty: none
};

struct SensorItemState {
    QString sensorIDStr;
    QRectF frame;
    std::int32_t orientaitonValue = 0;
    bool fromBle = false; // the record was made from a BLE report
    std::int32_t connectionType = 0; // of the latest registration
    std::optional<std::uint32_t> linkedDisplay; // its deviceID
    std::int32_t linkedShowIndex = -1; // the linked display's place, from 0
};

struct ItemSnapshot {
    QList<DisplayItemState> displays; // in table order
    QList<SensorItemState> sensors; // in table order, which is drawing order

    const DisplayItemState* display(std::uint32_t deviceID) const
    {
        for (const DisplayItemState& d : displays)
            if (d.deviceID == deviceID)
                return &d;
        return nullptr;
    }
    const SensorItemState* sensor(const QString& sensorId) const
    {
        for (const SensorItemState& s : sensors)
            if (s.sensorIDStr == sensorId)
                return &s;
        return nullptr;
    }
};
