#include "settings/login_helper_registration.h"

#include <QDir>
#include <QFileInfo>

#include "settings/autostart_log.h"
#include "settings/desktop_entry.h"
#include "settings/login_items_list.h"

namespace login_helper {

QString entryPath()
{
    return QDir(autostartFolderPath()).filePath(QLatin1String(identifier) + QStringLiteral(".desktop"));
}

bool setEnabled(const QString& helperPath, bool enable)
{
    const QString path = entryPath();
    if (!enable) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            qCWarning(lcAutostart, "Could not remove the login helper's entry %s", qUtf8Printable(path));
        return !QFileInfo::exists(path);
    }

    // An entry for a helper that is not there would start nothing at login.
    const QFileInfo helper(helperPath);
    if (!helper.isFile() || !helper.isExecutable()) {
        qCWarning(lcAutostart, "No login helper at %s; its autostart entry is not written",
                  qUtf8Printable(helperPath));
        return false;
    }
    const QString folder = autostartFolderPath();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcAutostart, "Could not make the autostart folder %s", qUtf8Printable(folder));
        return false;
    }
    desktop_entry::Entry entry;
    entry.name = QStringLiteral("Orvane login helper");
    entry.comment = QStringLiteral("Starts Orvane at login unless it already runs");
    entry.exec = {helper.absoluteFilePath()};
    entry.tryExec = helper.absoluteFilePath();
    QString error;
    if (!desktop_entry::write(path, entry, &error)) {
        qCWarning(lcAutostart, "Could not write the login helper's entry %s: %s", qUtf8Printable(path),
                  qUtf8Printable(error));
        return false;
    }
    qCInfo(lcAutostart, "Wrote the login helper's entry %s", qUtf8Printable(path));
    return true;
}

} // namespace login_helper
