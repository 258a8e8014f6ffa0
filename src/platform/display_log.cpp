/*
 * Defines the logging category behind lcDisplay, filtered by the name "orvane.display".
 */
#include "platform/display_log.h"

Q_LOGGING_CATEGORY(lcDisplay, "orvane.display")
