#include "links/ble_connection.h"

#include "ble/ble_logging.h"
#include "links/sensor_events.h"
#include "platform/log_safe.h"

namespace {

constexpr LinkCore::Kind kBleLink{kConnectionBle, /*advancesInstanceCounter=*/false,
                                  /*takesLedReports=*/false};

} // namespace

BLEConnection::BLEConnection(BleCentral* central, std::shared_ptr<LinkClock> clock)
    : LinkCore(kBleLink, std::move(clock)), m_central(central)
{}

std::shared_ptr<BLEConnection> BLEConnection::create(BleCentral* central, std::shared_ptr<LinkClock> clock)
{
    return std::make_shared<BLEConnection>(central, std::move(clock));
}

QString BLEConnection::GetBleUUID() const
{
    const BlePeripheralPtr peripheral = myPeripheral();
    return peripheral ? peripheral->identifier() : QString();
}

void BLEConnection::setMBCharacteristic(const BleCharacteristic& characteristic)
{
    m_mBCharacteristic.store(std::make_shared<const BleCharacteristic>(characteristic));
}

void BLEConnection::MyExit()
{
    const QString identifier = GetBleUUID();
    endReports([&] {
        process::withSensorEvents([&](SensorEvents& controller) {
            controller.SetBleDeviceItemStatus(identifier, false);
            controller.OnDeviceRemoved(GetDeviceIntanceID(), GetUid());
        });
    });
    stopControlThread();
    stopSendThread();
    qCInfo(lcBleLink, "BLE link %u for %s stopped", GetDeviceIntanceID(), qPrintable(identifier));
}

void BLEConnection::describeSensor(RegDeviceParam& param)
{
    param.bleIdentifier = GetBleUUID().toStdString();
}

void BLEConnection::clearConnectingRecord() const
{
    const BlePeripheralPtr peripheral = myPeripheral();
    process::withSensorEvents(
        [&peripheral](SensorEvents& controller) { controller.removeBLEConnectingRecord(peripheral); });
}

void BLEConnection::writePacket(const QByteArray& packet)
{
    const std::shared_ptr<const BleCharacteristic> characteristic = mBCharacteristic();
    const BlePeripheralPtr peripheral = myPeripheral();
    if (!characteristic || !peripheral || !m_central) {
        qCDebug(lcBleLink, "BLE link for %s: no data characteristic yet, packet dropped",
                qPrintable(logSafe(GetBleUUID())));
        return;
    }
    m_central->writeWithoutResponse(peripheral, *characteristic, packet);
}

QString BLEConnection::linkName() const
{
    return QStringLiteral("BLE link %1 (%2)").arg(GetDeviceIntanceID()).arg(logSafe(GetBleUUID()));
}

const QLoggingCategory& BLEConnection::logCategory() const { return lcBleLink(); }
