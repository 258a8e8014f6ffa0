// Stored links between sensors and displays, and their re-derivation.
#include "core/view_controller.h"

void ViewController::RefreshDisplayAndSensorMaps() {}
bool ViewController::SetSensorMappedDisplayIDString(const QString&, const QString&) { return true; }
void ViewController::SetSavedSensorDisplayListMap(const QMap<QString, QString>&) {}
void ViewController::GetSavedSensorDisplayListMap(QMap<QString, QString>&) const {}
std::int32_t ViewController::GetDisplayIndexByDisplayID(const QString&) const { return -1; }
