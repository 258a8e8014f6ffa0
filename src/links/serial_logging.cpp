#include "links/serial_logging.h"

Q_LOGGING_CATEGORY(lcSerial, "orvane.serial")
