#include "chrome/orvane_resources.h"

#include <QtGlobal>

static void initOrvaneResources() { Q_INIT_RESOURCE(orvane); }

void ensureOrvaneResources()
{
    static const bool done = (initOrvaneResources(), true);
    Q_UNUSED(done);
}
