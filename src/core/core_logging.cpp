#include "core/core_logging.h"

Q_LOGGING_CATEGORY(lcRegistry, "orvane.registry")
Q_LOGGING_CATEGORY(lcRotation, "orvane.rotation")
Q_LOGGING_CATEGORY(lcStoredLinks, "orvane.storedlinks")
Q_LOGGING_CATEGORY(lcDisplayTable, "orvane.displays")
Q_LOGGING_CATEGORY(lcInputMapping, "orvane.inputmapping")
