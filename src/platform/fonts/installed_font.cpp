#include "platform/fonts/installed_font.h"

#include <QLoggingCategory>
#include <fontconfig/fontconfig.h>

namespace installed_font {

namespace {

Q_LOGGING_CATEGORY(lcFonts, "orvane.fonts")

} // namespace

QString familyFor(const QString& family, const QString& language)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    const QByteArray familyBytes = family.toUtf8();
    const QByteArray languageBytes = language.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyBytes.constData()));
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(languageBytes.constData()));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcLangSetDestroy(languages);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    QString found;
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* name = nullptr;
        FcLangSet* covered = nullptr;
        // Only a font that has the language's glyphs spares the search.
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
            FcPatternGetLangSet(match, FC_LANG, 0, &covered) == FcResultMatch &&
            FcLangSetHasLang(covered, reinterpret_cast<const FcChar8*>(languageBytes.constData())) !=
                FcLangDifferentLang)
            found = QString::fromUtf8(reinterpret_cast<const char*>(name));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

Preparation::Preparation() : m_thread([] { FcInit(); }) {}

Preparation::~Preparation() { finish(); }

void Preparation::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

QFont forLanguage(QFont font, const QString& language)
{
    const QString asked = font.family();
    QString family = familyFor(asked, language);
    if (family.isEmpty())
        family = familyFor(QStringLiteral("sans-serif"), language);
    if (family.isEmpty()) {
        qCInfo(lcFonts, "No installed font covers language %s; font %s is left to Qt's fallbacks",
               qPrintable(language), qPrintable(asked));
        return font;
    }
    if (family != asked)
        qCDebug(lcFonts, "Font %s shows language %s in the installed family %s", qPrintable(asked),
                qPrintable(language), qPrintable(family));
    font.setFamilies({family});
    return font;
}

} // namespace installed_font
