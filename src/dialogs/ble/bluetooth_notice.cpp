/*
 * Gives the service notice for kServiceAbsent and the switched-off notice for every other state.
 */
#include "dialogs/ble/bluetooth_notice.h"

#include "platform/ble_central.h"

QString BluetoothNotice::text(int state)
{
    if (state == BleCentral::kServiceAbsent)
        return tr("蓝牙服务未运行，请启动电脑的蓝牙服务。");
    return tr("蓝牙已关闭，请打开电脑的蓝牙。");
}
