// What the BLE dialogs say while Bluetooth cannot be used, by the central's
// last power report: a Bluetooth service that is not running is told apart
// from an adapter that is switched off (or not reported yet).
#pragma once

#include <QCoreApplication>
#include <QString>

class BluetoothNotice {
    Q_DECLARE_TR_FUNCTIONS(BluetoothNotice)
public:
    // state: BleCentral's states, or kBluetoothStateNotReported.
    static QString text(int state);
};
