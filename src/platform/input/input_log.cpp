/*
 * Defines the logging category behind lcInput, filtered by the name "orvane.input".
 */
#include "platform/input/input_log.h"

Q_LOGGING_CATEGORY(lcInput, "orvane.input")
