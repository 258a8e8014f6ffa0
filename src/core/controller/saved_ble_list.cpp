// The saved BLE sensors: the stored list and the controller's table of them.
#include "ble/ble_logging.h"
#include "ble/saved_ble_list_store.h"
#include "ble/saved_ble_list_text.h"
#include "core/controller/view_controller.h"
#include "links/ble_manager.h"
#include "platform/log_safe.h"
#include "settings/settings_store.h"

void ViewController::SetSavedBleDeviceList(const BLEDeviceItemList& list)
{
    const QString text = formatSavedBleList(list);
    settings::write(settings::BLEDeviceList, text);
    qCInfo(lcBleList, "Saved BLE sensors stored: %lld", static_cast<long long>(list.size()));
}

void ViewController::GetSavedBleDeviceList(BLEDeviceItemList& list) { readSavedBleList(list); }

void ViewController::addBleDevice(const QString& identifier, const QString& name)
{
    BLEDeviceItemList list;
    GetSavedBleDeviceList(list);
    for (const BLEDeviceItem& item : std::as_const(list)) {
        if (item.deviceUUID == identifier) {
            qCInfo(lcBleList, "BLE sensor %s is saved already", qPrintable(identifier));
            return;
        }
    }
    list.append(BLEDeviceItem{identifier, name, false});
    SetSavedBleDeviceList(list);
    qCInfo(lcBleList, "BLE sensor %s (\"%s\") saved", qPrintable(logSafe(identifier)),
           qPrintable(logSafe(name)));
}

bool ViewController::ExistInSavedList(const QString& identifier, const QString&)
{
    const std::lock_guard lock(pBleListAccLock);
    BLEDeviceItemList list;
    GetSavedBleDeviceList(list);
    for (const BLEDeviceItem& item : std::as_const(list)) {
        if (item.deviceUUID == identifier)
            return true;
    }
    return false;
}

void ViewController::RefreshBLEDeviceList()
{
    BLEDeviceItemList list;
    const std::lock_guard lock(pBleListAccLock);
    GetSavedBleDeviceList(list);
    for (const BLEDeviceItem& item : std::as_const(list)) {
        if (pSavedBleDeviceMap.count(item.deviceUUID) == 0)
            pSavedBleDeviceMap.emplace(item.deviceUUID, std::make_shared<BLEDeviceItem>(item));
    }
    qCDebug(lcBleList, "Saved BLE sensors in the table: %zu", pSavedBleDeviceMap.size());
}

bool ViewController::GetBLEDeviceStatus(const QString& identifier)
{
    const std::lock_guard lock(pBleListAccLock);
    const auto found = pSavedBleDeviceMap.find(identifier);
    return found != pSavedBleDeviceMap.end() && found->second->connectted;
}

void ViewController::SetBleDeviceItemStatus(const QString& identifier, bool connected)
{
    const std::lock_guard lock(pBleListAccLock);
    const auto found = pSavedBleDeviceMap.find(identifier);
    if (found != pSavedBleDeviceMap.end())
        found->second->connectted = connected;
}

void ViewController::RemoveSavedBleDeviceItem(const QString& identifier)
{
    bool wasConnected = false;
    {
        const std::lock_guard lock(pBleListAccLock);
        const auto found = pSavedBleDeviceMap.find(identifier);
        if (found == pSavedBleDeviceMap.end())
            return;
        wasConnected = found->second->connectted;
        pSavedBleDeviceMap.erase(found);
    }
    qCInfo(lcBleList, "BLE sensor %s removed from the table%s", qPrintable(identifier),
           wasConnected ? "; closing its connection" : "");
    // The lock is released first: the central takes its own.
    if (wasConnected && m_bleManager)
        m_bleManager->closeConnect(identifier);
}
