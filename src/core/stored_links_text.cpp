#include "core/stored_links_text.h"

#include <QStringList>

void parseStoredLinks(const QString& text, StoredLinkMap& map)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const QStringList pieces = trimmed.split(u'#');
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(u'=');
        if (parts.size() != 2 || parts.at(1).isEmpty())
            continue;
        map.insert(parts.at(0), parts.at(1));
    }
}

QString formatStoredLinks(const StoredLinkMap& map)
{
    QString text;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it != map.cbegin())
            text += u'#';
        text += it.key() + u'=' + it.value();
    }
    return text;
}
