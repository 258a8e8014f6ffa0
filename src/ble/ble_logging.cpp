#include "ble/ble_logging.h"

Q_LOGGING_CATEGORY(lcBleList, "orvane.ble.list")
Q_LOGGING_CATEGORY(lcBleConnect, "orvane.ble.connect")
Q_LOGGING_CATEGORY(lcBleLink, "orvane.ble.link")
Q_LOGGING_CATEGORY(lcBleCentral, "orvane.ble.central")
