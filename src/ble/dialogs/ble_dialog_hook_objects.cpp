#include "ble/dialogs/ble_dialog_hook_objects.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "ble/dialogs/add_ble_device_view_controller.h"
#include "ble/dialogs/ble_device_manager_view_controller.h"
#include "platform/queued_call.h"

Q_DECLARE_LOGGING_CATEGORY(lcBleDialogs)

namespace {
// Runs f on the main thread, after what is already queued there.
template <typename F> void postToMainThread(F f)
{
    QCoreApplication* app = QCoreApplication::instance();
    QMetaObject::invokeMethod(app, queued_call::ordered(app, std::move(f)), Qt::QueuedConnection);
}
} // namespace

BLEDeviceManagerViewController* DeviceManagerDialogHook::dialog() const { return m_dialog.data(); }
AddBLEDeviceViewController* AddDeviceDialogHook::dialog() const { return m_dialog.data(); }

void DeviceManagerDialogHook::localBluetoothDeviceOpenNotify(bool)
{
    postToMainThread([self = shared_from_this()] {
        if (BLEDeviceManagerViewController* dialog = self->dialog())
            dialog->myRefreshLocalBleStatus();
    });
}

void AddDeviceDialogHook::HandleBLEDeviceReceived(const BlePeripheralPtr& peripheral)
{
    if (!peripheral)
        return;
    const QString identifier = peripheral->identifier();
    {
        const std::lock_guard lock(m_rows->pBleListAccLock);
        for (const BLEDeviceItem& item : std::as_const(m_rows->bleDeviceDataArray))
            if (item.deviceUUID == identifier)
                return;
        m_rows->bleDeviceDataArray.append(BLEDeviceItem{identifier, peripheral->name(), false});
    }
    qCInfo(lcBleDialogs, "Add-device dialog: sensor %s (\"%s\") found", qPrintable(identifier),
           qPrintable(peripheral->name()));
    postToMainThread([self = shared_from_this()] {
        if (AddBLEDeviceViewController* dialog = self->dialog())
            dialog->myRefreshTableView();
    });
}

BLEDeviceManagerViewController* openDeviceManagerDialog()
{
    const std::shared_ptr<BleDeviceManagerHook> hook = gBLEDeviceManagerVC.load();
    if (const auto* ours = dynamic_cast<const DeviceManagerDialogHook*>(hook.get()))
        return ours->dialog();
    return nullptr;
}
