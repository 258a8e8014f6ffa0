/*
 * Carries events from the Bluetooth side's thread to the dialogs on the main thread. Each hook
 * keeps a guarded pointer to its dialog, and follows it only inside a call posted to the main
 * thread, where dialogs are destroyed. Found sensors go into rows shared with the dialog under a
 * lock, so only the request to redraw is posted.
 */
#include "dialogs/ble/ble_dialog_hook_objects.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "dialogs/ble/add_ble_device_view_controller.h"
#include "dialogs/ble/ble_device_manager_view_controller.h"
#include "dialogs/ble/ble_dialogs_logging.h"
#include "platform/log_safe.h"
#include "platform/queued_call.h"

namespace {
// Runs f on the main thread, after what is already queued there.
template <typename F> void postToMainThread(F f)
{
    // The application object is the target, not the dialog, which must not be touched from another
    // thread.
    QCoreApplication* app = QCoreApplication::instance();
    QMetaObject::invokeMethod(app, queued_call::ordered(app, std::move(f)), Qt::QueuedConnection);
}
} // namespace

DeviceManagerDialogHook::DeviceManagerDialogHook(BLEDeviceManagerViewController* dialog) : m_dialog(dialog) {}

AddDeviceDialogHook::AddDeviceDialogHook(AddBLEDeviceViewController* dialog,
                                         std::shared_ptr<AddDeviceRows> rows)
    : m_dialog(dialog), m_rows(std::move(rows))
{}

BLEDeviceManagerViewController* DeviceManagerDialogHook::dialog() const { return m_dialog.data(); }
AddBLEDeviceViewController* AddDeviceDialogHook::dialog() const { return m_dialog.data(); }

void DeviceManagerDialogHook::localBluetoothDeviceOpenNotify(bool)
{
    // The captured pointer keeps the hook alive until the call runs, even if the dialog has
    // withdrawn it meanwhile. The flag is not passed on: the dialog reads the current state
    // itself.
    postToMainThread([self = shared_from_this()] {
        if (BLEDeviceManagerViewController* dialog = self->dialog())
            dialog->myRefreshLocalBleStatus();
    });
}

// The search and the append share one lock, so a sensor cannot be added twice: three
// advertisements from one identifier give one row, with the name from the first. A known sensor
// returns early and causes neither a log line nor a redraw.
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
    qCInfo(lcBleDialogs, "Add-device dialog: sensor %s (\"%s\") found", qPrintable(logSafe(identifier)),
           qPrintable(logSafe(peripheral->name())));
    postToMainThread([self = shared_from_this()] {
        if (AddBLEDeviceViewController* dialog = self->dialog())
            dialog->myRefreshTableView();
    });
}
