#include "chrome/chrome_logging.h"

Q_LOGGING_CATEGORY(lcChrome, "orvane.chrome")
