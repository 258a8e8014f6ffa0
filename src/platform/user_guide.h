// Where the user guide's pages lie: beside the program's other data
// (<prefix>/share/orvane), which the build tree has too, one set per language
// of Orvane's texts.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace user_guide {

// The translation Orvane's texts are read in ("en", "zh_CN", "zh_TW", "zh_HK"),
// set where the translations are installed; the pages follow it.
inline QString& language()
{
    static QString name = QStringLiteral("en");
    return name;
}

inline QString pagesDirectory()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvane"));
}

// page ("status-messages") in the texts' language where it is installed, else in English.
inline QString pagePath(const QString& page)
{
    const QString dir = pagesDirectory() + QLatin1Char('/');
    if (language() != QLatin1String("en")) {
        const QString translated = dir + page + QLatin1Char('.') + language() + QStringLiteral(".html");
        if (QFileInfo::exists(translated))
            return translated;
    }
    return dir + page + QStringLiteral(".html");
}

// Every page of the guide in every language: the local files that may be opened.
inline QStringList allPagePaths()
{
    QStringList paths;
    const QString dir = pagesDirectory() + QLatin1Char('/');
    for (const char* page : {"status-messages", "user-guide"}) {
        const QString name = QString::fromLatin1(page);
        paths << dir + name + QStringLiteral(".html");
        for (const char* translation : {"zh_CN", "zh_TW", "zh_HK"})
            paths << dir + name + QLatin1Char('.') + QString::fromLatin1(translation) +
                         QStringLiteral(".html");
    }
    return paths;
}

} // namespace user_guide

// The status messages: every code the status line shows, its meaning and what
// to do, each row at the anchor "code-N". Opened for the codes that the
// maker's help page does not know.
inline QString statusMessagesPagePath() { return user_guide::pagePath(QStringLiteral("status-messages")); }
