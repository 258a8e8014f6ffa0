#include "settings/login_items_list.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "settings/autostart_log.h"

Q_LOGGING_CATEGORY(lcAutostart, "orvane.autostart")

QString autostartFolderPath()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as for every XDG directory.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

std::optional<LoginItemsList> LoginItemsList::create()
{
    const QString folder = autostartFolderPath();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        qCWarning(lcAutostart, "The autostart folder %s is not a folder", qUtf8Printable(folder));
        return std::nullopt;
    }
    return LoginItemsList(folder);
}

std::optional<QString> LoginItemsList::resolveProgram(const QString& program)
{
    QString path = program;
    if (!program.contains(u'/')) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return std::nullopt;
    } else if (QDir::isRelativePath(program)) {
        return std::nullopt; // relative to a working directory no one knows
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool LoginItemsList::runs(const Item& item, const QString& program)
{
    if (program.isEmpty() || item.programPath.isEmpty())
        return false;
    const QString canonical = QFileInfo(program).canonicalFilePath();
    return item.programPath == (canonical.isEmpty() ? QDir::cleanPath(program) : canonical);
}

QList<LoginItemsList::Item> LoginItemsList::snapshot() const
{
    QList<Item> items;
    const QDir folder(m_folder);
    const QStringList names =
        folder.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        const QString file = folder.filePath(name);
        const std::optional<QString> exec = desktop_entry::readValue(file, QStringLiteral("Exec"));
        const std::optional<QStringList> arguments =
            exec ? desktop_entry::execArguments(*exec) : std::nullopt;
        if (!arguments || arguments->isEmpty()) {
            qCDebug(lcAutostart, "Skipping autostart entry %s: no Exec line that can be read",
                    qUtf8Printable(file));
            continue;
        }
        const std::optional<QString> program = resolveProgram(arguments->first());
        if (!program) {
            qCDebug(lcAutostart, "Skipping autostart entry %s: its program %s is not found",
                    qUtf8Printable(file), qUtf8Printable(arguments->first()));
            continue;
        }
        items.append({file, *program});
    }
    return items;
}

bool LoginItemsList::insertItem(const QString& fileName, const desktop_entry::Entry& entry)
{
    const QString file = QDir(m_folder).filePath(fileName);
    if (!QDir().mkpath(m_folder)) {
        qCWarning(lcAutostart, "Could not make the autostart folder %s", qUtf8Printable(m_folder));
        return false;
    }
    QString error;
    if (!desktop_entry::write(file, entry, &error)) {
        qCWarning(lcAutostart, "Could not write the autostart entry %s: %s", qUtf8Printable(file),
                  qUtf8Printable(error));
        return false;
    }
    qCInfo(lcAutostart, "Wrote the autostart entry %s", qUtf8Printable(file));
    return true;
}

bool LoginItemsList::removeItem(const Item& item)
{
    QFile file(item.filePath);
    if (!file.remove()) {
        qCWarning(lcAutostart, "Could not remove the autostart entry %s: %s", qUtf8Printable(item.filePath),
                  qUtf8Printable(file.errorString()));
        return false;
    }
    qCInfo(lcAutostart, "Removed the autostart entry %s", qUtf8Printable(item.filePath));
    return true;
}
