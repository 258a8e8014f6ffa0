#include "view/view_logging.h"

Q_LOGGING_CATEGORY(lcMainView, "orvane.view")
