// One registered sensor: its record in the sensor table and its item in the
// main view (the frame is in view coordinates, origin bottom left).
#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>

#include "codec/protocol.h"

class MyDisplayItem;

class MySensorItem {
public:
    void myIni(const RegDeviceParam& param);
    void MoveWindow(const QRectF& frame) { m_frame = frame; }
    QRectF frame() const { return m_frame; }

    std::int8_t refreshFlg = 0;
    std::int8_t fromBleFlg = 0;
    std::uint8_t edition = 0;
    std::uint16_t moduleFuncitons = 0;
    std::uint32_t deviceInstanceID = 0;
    std::int32_t orientaitonValue = 0;
    std::int32_t connectionType = 0;
    MyDisplayItem* linkedDisplay = nullptr;
    QString sensorIDStr;
    // Its reports while linked to no display are logged once, until it is linked.
    bool unlinkedReportLogged = false;
    // With a settle time: when its orientation last changed (the controller's clock, ms),
    // and whether its display's turn waits for it to stay still that long.
    std::uint64_t orientationSinceMs = 0;
    bool turnWaitsForStill = false;

private:
    QRectF m_frame;
};
