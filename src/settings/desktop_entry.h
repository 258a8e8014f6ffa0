// Desktop entry files (the freedesktop.org format) as far as autostart needs
// them: the Exec line, quoted and unquoted, and a whole entry written at once.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace desktop_entry {

// One Exec value for these arguments, with every reserved character quoted
// and escaped, so the desktop runs exactly these arguments without a shell.
QString execValue(const QStringList& arguments);

// The arguments an Exec value runs (field codes other than %% are dropped);
// none when the value is malformed (an unclosed quote, a stray backslash).
std::optional<QStringList> execArguments(const QString& value);

// The value of one key of the [Desktop Entry] group, escapes undone; none when
// the file cannot be read or has no such key.
std::optional<QString> readValue(const QString& filePath, const QString& key);

struct Entry {
    QString name;
    QString comment;
    QStringList exec;
    // The program whose absence makes the desktop skip the entry (none: no TryExec).
    QString tryExec = {};
};

// Writes an application entry whole (the old file stays until the new one is
// complete). False, with the reason in error, when it could not be written.
bool write(const QString& filePath, const Entry& entry, QString* error = nullptr);

} // namespace desktop_entry
