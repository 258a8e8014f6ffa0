#include "settings/desktop_entry.h"

#include <QFile>
#include <QSaveFile>

namespace desktop_entry {
namespace {

// Larger files are no desktop entries we wrote or could use.
constexpr qint64 kMaxEntrySize = 1 << 20;

bool needsQuotes(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (reserved.contains(c))
            return true;
    return false;
}

QString quoted(const QString& argument)
{
    QString text = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            text += u'\\';
        text += c;
    }
    return text + u'"';
}

// The escapes every string value of an entry may hold.
QString escapeString(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\')
            text += QStringLiteral("\\\\");
        else if (c == u'\n')
            text += QStringLiteral("\\n");
        else if (c == u'\t')
            text += QStringLiteral("\\t");
        else if (c == u'\r')
            text += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            text += QStringLiteral("\\s");
        else
            text += c;
    }
    return text;
}

QString unescapeString(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == u's')
            text += u' ';
        else if (next == u'n')
            text += u'\n';
        else if (next == u't')
            text += u'\t';
        else if (next == u'r')
            text += u'\r';
        else if (next == u'\\')
            text += u'\\';
        else // not a string escape: left for the Exec quoting to read
            text += QStringLiteral("\\") + next;
    }
    return text;
}

bool hasControlCharacter(const QString& value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// %% is a percent sign; any other field code stands for files or URLs the
// desktop would pass, which autostart never has.
QString withoutFieldCodes(const QString& argument, bool* onlyFieldCodes)
{
    QString text;
    bool sawCode = false;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument.at(i) == u'%' && i + 1 < argument.size()) {
            if (argument.at(++i) == u'%')
                text += u'%';
            else
                sawCode = true;
            continue;
        }
        text += argument.at(i);
    }
    *onlyFieldCodes = sawCode && text.isEmpty();
    return text;
}

} // namespace

QString execValue(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
        QString part = needsQuotes(argument) ? quoted(argument) : argument;
        part.replace(u'%', QStringLiteral("%%"));
        parts << part;
    }
    return parts.join(u' ');
}

std::optional<QStringList> execArguments(const QString& value)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    auto finish = [&] {
        if (!inArgument)
            return;
        bool onlyFieldCodes = false;
        const QString argument = withoutFieldCodes(current, &onlyFieldCodes);
        if (!onlyFieldCodes)
            arguments << argument;
        current.clear();
        inArgument = false;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\') {
                if (i + 1 == value.size())
                    return std::nullopt;
                const QChar next = value.at(++i);
                if (next != u'"' && next != u'`' && next != u'$' && next != u'\\')
                    current += u'\\';
                current += next;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            finish();
        } else if (c == u'"') {
            inQuotes = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    finish();
    return arguments;
}

std::optional<QString> readValue(const QString& filePath, const QString& key)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntrySize)
        return std::nullopt;
    const QString text = QString::fromUtf8(file.read(kMaxEntrySize));
    bool inMainGroup = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        return unescapeString(line.mid(equals + 1).trimmed().toString());
    }
    return std::nullopt;
}

bool write(const QString& filePath, const Entry& entry, QString* error)
{
    const QString exec = execValue(entry.exec);
    for (const QString& value : {entry.name, entry.comment, exec, entry.tryExec}) {
        // Tabs and line breaks are escaped; other control characters cannot be written.
        QString rest = value;
        rest.remove(u'\n').remove(u'\t').remove(u'\r');
        if (hasControlCharacter(rest)) {
            if (error)
                *error = QStringLiteral("a value holds a control character");
            return false;
        }
    }

    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escapeString(entry.name) + u'\n';
    if (!entry.comment.isEmpty())
        text += QStringLiteral("Comment=") + escapeString(entry.comment) + u'\n';
    text += QStringLiteral("Exec=") + escapeString(exec) + u'\n';
    if (!entry.tryExec.isEmpty())
        text += QStringLiteral("TryExec=") + escapeString(entry.tryExec) + u'\n';

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(text.toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace desktop_entry
