// A simulated sensor's frames as the bytes a link receives.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "sensor_frames.h"
#include "settings/device_key_setting.h"

inline QByteArray toBytes(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The device information of a sensor of edition 6 with functions 0x003,
// encrypted with the stored device key.
inline QByteArray deviceInfoReportOf(std::int64_t uid)
{
    DeviceInfoReport report;
    report.uid = uid;
    report.edition = 6;
    report.moduleFunctions = 0x003;
    return toBytes(*MakeDeviceInfoReportFrame(report, settings::readDeviceKey()));
}
