// Loads the translations of Orvane's texts for the user's language. Orvane's
// own texts are written in Chinese (with a few in English); Chinese locales see
// them in Chinese, every other locale in English.
#pragma once

#include <QLocale>

// The Chinese locales that show Chinese: zh_CN, zh_TW, zh_HK and zh_SG.
bool showsChinese(const QLocale& locale);

// The translation a locale reads: "zh_CN" (also for zh_SG), "zh_TW" and
// "zh_HK", each in its own script and words, or "en" for every other locale.
QString translationName(const QLocale& locale);

// The fontconfig language of that translation's texts ("zh-cn", "zh-tw" or
// "en"): Hong Kong's Traditional texts use Taiwan's Traditional font too.
QString fontLanguage(const QLocale& locale);

// The locale whose language Orvane's texts follow, read from the environment
// as gettext reads it: the first entry of LANGUAGE (a colon-separated list)
// that Orvane has texts for, English or Chinese; else LC_ALL, LC_MESSAGES or
// LANG, the first one set. LANGUAGE is ignored where that locale is C or POSIX.
QLocale messagesLocale(const QString& language, const QString& lcAll, const QString& lcMessages,
                       const QString& lang);
QLocale messagesLocale();

// Installs the translator for locale into the application (after it exists),
// replacing that of an earlier call. Returns whether Orvane's translation for
// that language was found.
bool installAppTranslations(const QLocale& locale = messagesLocale());
