// Text from outside (a port's name, a name a device advertises) as it goes
// into a log line: control and format characters escaped, so that it cannot
// start a line of its own or hide what follows, and long text cut, so that it
// cannot make one line of kilobytes.
#pragma once

#include <QString>

inline QString logSafe(const QString& text)
{
    constexpr qsizetype kLimit = 64; // characters kept of a longer text
    qsizetype kept = text.size() > kLimit ? kLimit : text.size();
    if (kept < text.size() && kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept; // keep a pair whole
    QString out;
    out.reserve(kept + 24);
    for (qsizetype i = 0; i < kept; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        default: break;
        }
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (kept < text.size())
        out += QStringLiteral("... (%1 characters)").arg(text.size());
    return out;
}
