#include "platform/translations/app_translations.h"

#include "platform/user_guide.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "orvane.translations")

const QString kDirectory = QStringLiteral(":/i18n");

// Installed beside the program (<prefix>/share/orvane/translations); read before
// the copy built into it.
QString installedDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvane/translations");
}

// The translators installed last; a new language replaces them.
QPointer<QTranslator> g_own;
QPointer<QTranslator> g_qt;

void uninstall(QPointer<QTranslator>& translator)
{
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// Qt's own texts (standard buttons, --help's options) in the same language, if
// installed. Qt has one Simplified and one Traditional Chinese translation, so
// Singapore reads China's and Hong Kong reads Taiwan's.
void installQtTranslation(const QLocale& texts)
{
    const QString name = translationName(texts);
    const QLocale locale = name == QLatin1String("en")      ? QLocale(QLocale::English)
                           : name == QLatin1String("zh_CN") ? QLocale(QLocale::Chinese, QLocale::China)
                                                            : QLocale(QLocale::Chinese, QLocale::Taiwan);
    g_qt = new QTranslator(QCoreApplication::instance());
    if (g_qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(g_qt);
    } else {
        qCDebug(lcTranslations) << "No Qt translation for" << locale.name();
        uninstall(g_qt);
    }
}

} // namespace

bool showsChinese(const QLocale& locale)
{
    if (locale.language() != QLocale::Chinese)
        return false;
    switch (locale.territory()) {
    case QLocale::China:
    case QLocale::Taiwan:
    case QLocale::HongKong:
    case QLocale::Singapore: return true;
    default: return false;
    }
}

QString translationName(const QLocale& locale)
{
    if (!showsChinese(locale))
        return QStringLiteral("en");
    switch (locale.territory()) {
    case QLocale::Taiwan: return QStringLiteral("zh_TW");
    case QLocale::HongKong: return QStringLiteral("zh_HK");
    default: return QStringLiteral("zh_CN");
    }
}

QString fontLanguage(const QLocale& locale)
{
    const QString name = translationName(locale);
    if (name == QLatin1String("en"))
        return name;
    return name == QLatin1String("zh_CN") ? QStringLiteral("zh-cn") : QStringLiteral("zh-tw");
}

namespace {

// "zh_CN.UTF-8@latin" -> "zh_CN"
QString localeName(const QString& value)
{
    qsizetype end = value.size();
    for (const QChar stop : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = value.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return value.left(end);
}

} // namespace

QLocale messagesLocale(const QString& language, const QString& lcAll, const QString& lcMessages,
                       const QString& lang)
{
    QString messages;
    for (const QString& value : {lcAll, lcMessages, lang}) {
        if (!value.isEmpty()) {
            messages = localeName(value);
            break;
        }
    }
    if (messages.isEmpty() || messages == QLatin1String("C") || messages == QLatin1String("POSIX"))
        return QLocale::c();
    for (const QString& entry : language.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QLocale candidate(localeName(entry));
        if (candidate.language() == QLocale::English || showsChinese(candidate))
            return candidate;
    }
    return QLocale(messages);
}

QLocale messagesLocale()
{
    const auto env = [](const char* name) { return qEnvironmentVariable(name); };
    const QLocale locale = messagesLocale(env("LANGUAGE"), env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
    qCDebug(lcTranslations).noquote() << "Texts follow the locale" << locale.name();
    return locale;
}

bool installAppTranslations(const QLocale& locale)
{
    uninstall(g_own);
    uninstall(g_qt);

    // Owned by the application object, so they live as long as it does. The
    // Simplified file carries only the texts written in English; the
    // Traditional ones carry every text.
    const QString file = QStringLiteral("orvane_") + translationName(locale);
    // The user guide's pages follow the texts.
    user_guide::language() = translationName(locale);
    g_own = new QTranslator(QCoreApplication::instance());
    const bool loaded = g_own->load(file, installedDirectory()) || g_own->load(file, kDirectory);
    if (loaded) {
        QCoreApplication::installTranslator(g_own);
        qCDebug(lcTranslations).noquote() << "Locale" << locale.name() << "reads" << g_own->filePath();
    } else {
        qCWarning(lcTranslations) << "Translation" << file << "missing from" << kDirectory;
        uninstall(g_own);
    }
    installQtTranslation(locale);
    return loaded;
}
