#include "platform/translations/app_translations.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "orvane.translations")

const QString kDirectory = QStringLiteral(":/i18n");

// The translators installed last; a new language replaces them.
QPointer<QTranslator> g_english;
QPointer<QTranslator> g_local;

void uninstall(QPointer<QTranslator>& translator)
{
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace

bool installAppTranslations(const QLocale& locale)
{
    uninstall(g_local);
    uninstall(g_english);

    // Owned by the application object, so they live as long as it does.
    g_english = new QTranslator(QCoreApplication::instance());
    const bool haveEnglish = g_english->load(QStringLiteral("orvane_en"), kDirectory);
    if (haveEnglish)
        QCoreApplication::installTranslator(g_english);
    else
        qCWarning(lcTranslations) << "English translation missing from" << kDirectory;

    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return haveEnglish;
    g_local = new QTranslator(QCoreApplication::instance());
    if (g_local->load(locale, QStringLiteral("orvane"), QStringLiteral("_"), kDirectory)) {
        QCoreApplication::installTranslator(g_local);
        qCDebug(lcTranslations) << "Translation loaded for" << locale.name();
    } else {
        qCDebug(lcTranslations) << "No translation for" << locale.name() << "; English is used";
        uninstall(g_local);
    }
    return haveEnglish;
}
