// One saved BLE sensor.
#pragma once

#include <QList>
#include <QString>

struct BLEDeviceItem {
    QString deviceUUID; // the sensor's BlueZ address, its key everywhere
    QString deviceName; // as advertised when the user added it
    bool connectted = false; // a link for it has registered and not yet ended; never stored

    friend bool operator==(const BLEDeviceItem&, const BLEDeviceItem&) = default;
};

using BLEDeviceItemList = QList<BLEDeviceItem>;
