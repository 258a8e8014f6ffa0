#include "platform/display/display_log.h"

Q_LOGGING_CATEGORY(lcDisplay, "orvane.display")
