// Text from outside (a port's name, a name a device advertises, a sensor ID a
// caller gave) as it goes into a log line or a reply: control and format
// characters escaped, so that it cannot start a line of its own or hide what
// follows, and long text cut, so that it cannot make one line of kilobytes.
#pragma once

#include <QString>

namespace log_safe {
// The text with at most limit characters kept; a backslash is doubled when
// asked, so that a log line can be read back without doubt.
inline QString escaped(const QString& text, qsizetype limit, bool doubleBackslash)
{
    qsizetype kept = text.size() > limit ? limit : text.size();
    if (kept < text.size() && kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept; // keep a pair whole
    QString out;
    out.reserve(kept + 24);
    for (qsizetype i = 0; i < kept; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\\': out += doubleBackslash ? QStringLiteral("\\\\") : QStringLiteral("\\"); continue;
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
} // namespace log_safe

// A name from outside in a log line: 64 characters are kept.
inline QString logSafe(const QString& text) { return log_safe::escaped(text, 64, true); }

// Its reply form, for what a person reads whole (a D-Bus error reply, the line
// a command prints): one line, control characters escaped alike, a backslash
// left as it is (so a reply escaped once reads the same when shown again), and
// only a text longer than any message of Orvane's cut.
inline QString replySafe(const QString& text) { return log_safe::escaped(text, 512, false); }
