// BLE discovery handling: saved sensors are connected by themselves, one
// attempt at a time each, and none while the add-device dialog is open.
#include <QMetaObject>

#include "ble/ble_dialog_hooks.h"
#include "ble/ble_logging.h"
#include "core/controller/view_controller.h"
#include "platform/queued_call.h"
#include "links/ble_manager.h"

void ViewController::HandleBLEDeviceReceived(const BlePeripheralPtr& peripheral)
{
    if (!peripheral)
        return;
    const QString identifier = peripheral->identifier();

    // The reader holds the dialog alive for its call.
    if (const std::shared_ptr<AddBleDeviceHook> addDialog = gAddBLEDeviceVC.load()) {
        if (!ExistInSavedList(identifier, peripheral->name()))
            addDialog->HandleBLEDeviceReceived(peripheral);
        return;
    }

    {
        const std::lock_guard lock(pBleListAccLock);
        const auto saved = pSavedBleDeviceMap.find(identifier);
        if (saved == pSavedBleDeviceMap.end())
            return;
        if (pConnectingBleDeviceMap.count(identifier) != 0)
            return;
        pConnectingBleDeviceMap.emplace(identifier, saved->second);
        qCInfo(lcBleConnect, "Saved BLE sensor %s seen: connecting", qPrintable(identifier));
        // Under the lock, so that a second advertisement finds the record.
        if (m_bleManager)
            m_bleManager->connectToDevice(peripheral);
    }
    startAnimationProgressIndicator();
}

void ViewController::removeBLEConnectingRecord(const BlePeripheralPtr& peripheral)
{
    const QString identifier = peripheral ? peripheral->identifier() : QString();
    bool empty = false;
    {
        const std::lock_guard lock(pBleListAccLock);
        if (pConnectingBleDeviceMap.erase(identifier) != 0)
            qCDebug(lcBleConnect, "Connect attempt for BLE sensor %s ended", qPrintable(identifier));
        empty = pConnectingBleDeviceMap.empty();
    }
    if (empty)
        stopAnimationProgressIndicator();
}

// Posted, never run inline: the main thread runs the posts in the order they were made.
void ViewController::startAnimationProgressIndicator()
{
    // Called from the links' threads too.
    QMetaObject::invokeMethod(this,
                              queued_call::ordered(this,
                                                   [this] {
                                                       m_bleIndicatorVisible = true;
                                                       emit bleConnectingIndicatorChanged(true);
                                                   }),
                              Qt::QueuedConnection);
}

void ViewController::stopAnimationProgressIndicator()
{
    QMetaObject::invokeMethod(this,
                              queued_call::ordered(this,
                                                   [this] {
                                                       m_bleIndicatorVisible = false;
                                                       emit bleConnectingIndicatorChanged(false);
                                                   }),
                              Qt::QueuedConnection);
}
