// Loads the translations of Orvane's texts for the user's language. English is
// always loaded underneath, so a language without a translation reads English.
#pragma once

#include <QLocale>

// Installs the translators into the application (after it exists), replacing
// those of an earlier call.
// Returns whether the English base translation was found.
bool installAppTranslations(const QLocale& locale = QLocale::system());
