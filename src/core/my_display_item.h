// One attached display: its entry in the display table and its item in the
// main view (the frame is in view coordinates, origin bottom left).
#pragma once

#include <QRectF>
#include <cstdint>

class MySensorItem;

class MyDisplayItem {
public:
    void MyIni()
    {
        disableRotate = false;
        deviceID = 0;
        showIndex = 0;
        linkedSensor = nullptr;
    }
    void MoveWindow(const QRectF& frame) { m_frame = frame; }
    QRectF frame() const { return m_frame; }

    bool disableRotate = false;
    std::uint32_t deviceID = 0;
    std::int32_t showIndex = 0;
    MySensorItem* linkedSensor = nullptr;

private:
    QRectF m_frame;
};
