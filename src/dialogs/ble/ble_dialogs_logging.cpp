/*
 * Defines the logging category that the Bluetooth dialogs' messages go to.
 */
#include "dialogs/ble/ble_dialogs_logging.h"

Q_LOGGING_CATEGORY(lcBleDialogs, "orvane.ble.dialogs")
