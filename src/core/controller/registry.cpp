// The sensor table: registration and removal.
#include <QThread>
#include <algorithm>

#include "core/core_logging.h"
#include "core/edition_table.h"
#include "core/process_values.h"
#include "core/sensor_id.h"
#include "core/controller/view_controller.h"

void MySensorItem::myIni(const RegDeviceParam& param)
{
    refreshFlg = 0;
    fromBleFlg = isBleConnection(param.connectionType) ? 1 : 0;
    edition = param.edition;
    moduleFuncitons = param.moduleFunctions;
    deviceInstanceID = param.instanceId;
    orientaitonValue = 0;
    connectionType = 0;
    linkedDisplay = nullptr;
    sensorIDStr = sensorIdString(param.uid);
}

namespace {

// A BLE sensor that registers is marked connected in the saved BLE list,
// under pBleListAccLock, released before pAccCriticical is taken.
void markSavedBleSensorConnected(std::mutex& bleListLock,
                                 const std::map<QString, std::shared_ptr<BLEDeviceItem>>& saved,
                                 const RegDeviceParam& param)
{
    const std::lock_guard lock(bleListLock);
    const auto found = saved.find(QString::fromStdString(param.bleIdentifier));
    if (found != saved.end())
        found->second->connectted = true;
}

} // namespace

void ViewController::CreateSensorDevice(const RegDeviceParam& param)
{
    if (param.connectionType == kConnectionBle)
        markSavedBleSensorConnected(pBleListAccLock, pSavedBleDeviceMap, param);

    {
        const std::lock_guard lock(pAccCriticical);
        const QString id = sensorIdString(param.uid);
        const auto found = std::find_if(pSensorArray.cbegin(), pSensorArray.cend(),
                                        [&](const auto& s) { return s->sensorIDStr == id; });
        if (found != pSensorArray.cend()) {
            (*found)->connectionType = param.connectionType;
            qCInfo(lcRegistry, "Sensor %s registered again by link %u (connection type %d)", qPrintable(id),
                   param.instanceId, param.connectionType);
        } else {
            auto sensor = std::make_shared<MySensorItem>();
            sensor->myIni(param);
            sensor->connectionType = param.connectionType;
            pSensorArray.append(sensor);
            qCInfo(lcRegistry,
                   "Sensor %s registered by link %u (connection type %d, edition %u, "
                   "functions 0x%03x)",
                   qPrintable(id), param.instanceId, param.connectionType, unsigned{param.edition},
                   unsigned{param.moduleFunctions});
        }
        RefreshDisplayAndSensorMaps();
        RefreshModuleFunctions(param.uid, param.connectionType);
        Redraw();
    }
    RefreshUILabels();
}

void ViewController::OnDeviceRemoved(std::uint32_t instanceId, std::int64_t uid)
{
    const QString id = sensorIdString(uid);
    {
        const std::lock_guard lock(pAccCriticical);
        const auto found = std::find_if(pSensorArray.begin(), pSensorArray.end(), [&](const auto& s) {
            return s->sensorIDStr == id && (instanceId == 0 || s->deviceInstanceID == instanceId);
        });
        if (found != pSensorArray.end()) {
            if (MyDisplayItem* display = (*found)->linkedDisplay)
                display->linkedSensor = nullptr;
            (*found)->linkedDisplay = nullptr;
            pSensorArray.erase(found);
            qCInfo(lcRegistry, "Sensor %s removed (link %u)", qPrintable(id), instanceId);
        } else {
            qCDebug(lcRegistry, "Removal by link %u matches no sensor (ID %s)", instanceId, qPrintable(id));
        }

        // Unlike a registration, a removal keeps the largest edition as it is.
        std::uint16_t functions = 0;
        std::int32_t edition = -1;
        for (const auto& sensor : std::as_const(pSensorArray)) {
            functions |= sensor->moduleFuncitons;
            edition = std::max<std::int32_t>(edition, sensor->edition);
        }
        setModuleFunctions(functions);
        process::currentEdition.store(edition);
    }

    Redraw();
    if (QThread::currentThread() == thread())
        MyRefreshUILabels();
    else
        RefreshUILabels();
}
