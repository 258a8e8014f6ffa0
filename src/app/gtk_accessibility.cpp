/*
 * Holds one startup variable that both functions share; keepOutBeforeConnecting has to be called
 * first.
 */
#include "app/gtk_accessibility.h"

#include "app/startup_variable.h"

namespace gtk_accessibility {

namespace {
StartupVariable variable(kVariable, QByteArrayLiteral("1"));
}

void keepOutBeforeConnecting() { variable.set(); }

void allowAfterConnecting() { variable.takeBack(); }

} // namespace gtk_accessibility
